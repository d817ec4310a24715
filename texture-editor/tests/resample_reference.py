# Builds the sub-levels of a WAD2 mip texture by the RESAMPLE rule, independently of the
# texture editor: 2 x 2 averages with the remainder dropped, averages of averages, then the
# nearest palette colour (least squared distance, first entry on ties). Prints levels 1-3 as hex.
import struct
import sys

wad_path, entry_name, palette_path = sys.argv[1], sys.argv[2], sys.argv[3]
wad = open(wad_path, 'rb').read()
count, diroff = struct.unpack_from('<ii', wad, 4)
for i in range(count):
    pos, disk, size, typ, comp = struct.unpack_from('<iiiBB', wad, diroff + 32 * i)
    name = wad[diroff + 32 * i + 16: diroff + 32 * i + 32].split(b'\0')[0].decode('latin-1')
    if name == entry_name:
        tex = wad[pos:pos + disk]
        break
else:
    sys.exit('entry not found')
w, h = struct.unpack_from('<ii', tex, 16)
off0 = struct.unpack_from('<i', tex, 24)[0]
pal = open(palette_path, 'rb').read()
colours = [(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]) for i in range(256)]
main = [[colours[tex[off0 + y * w + x]] for x in range(w)] for y in range(h)]

def avg(a, b, c, d):
    return tuple((a[k] + b[k] + c[k] + d[k]) // 4 for k in range(3))

def halve(img):
    return [[avg(img[2 * y][2 * x], img[2 * y][2 * x + 1], img[2 * y + 1][2 * x], img[2 * y + 1][2 * x + 1])
             for x in range(len(img[0]) // 2)] for y in range(len(img) // 2)]

cache = {}
def nearest(c):
    if c not in cache:
        best, bd = 0, None
        for i, p in enumerate(colours):
            d = sum((p[k] - c[k]) ** 2 for k in range(3))
            if bd is None or d < bd:
                best, bd = i, d
        cache[c] = best
    return cache[c]

level = main
for n in range(1, 4):
    level = halve(level)
    print(bytes(nearest(c) for row in level for c in row).hex())

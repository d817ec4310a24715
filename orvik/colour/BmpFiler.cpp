/*
 * Turns BMP and JPEG file bytes into a TDecodedPicture, converts that into an 8-bit TWinGBitmap,
 * and draws it into the filer's target bitmap. A TDecodedPicture holds either indices with a
 * colour table or top-down RGB triples. PCX is read through the Pcx reader instead. Each format's
 * ImportFromStream reads the whole stream, decodes it into a temporary bitmap and hands that to
 * TBitmapFiler::DrawPicture, which resizes the target, takes the palette and stretches according
 * to the filer's flags. Export writes the target bitmap: BMP by the bitmap itself, PCX by
 * WritePCX, JPEG by expanding indices to RGB and compressing with libjpeg, whose fatal errors come
 * back through setjmp/longjmp as EInvalidGraphic.
 */
#include "orvik/colour/BmpFiler.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include <jpeglib.h>
#include <jerror.h>

#include "orvik/colour/Pcx.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/colour/WinGPal.h"
#include "platform/core/bytes.h"

namespace orvik {

namespace {

// The largest picture read: the model's skins are far smaller.
constexpr std::uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;

// Formats an error message with up to two integer arguments; both are passed as long long so they
// match the %lld in each format, and text beyond the buffer is cut off.
std::string fmt(const char* f, long long a, long long b = 0)
{
    char buf[240];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Counts the zero bits below the lowest set bit, giving the shift that brings a mask's field down
// to bit 0; a zero mask gives 0. Example: 0x03E0 gives 5.
int lowBit(std::uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Extracts the field of v selected by mask and scales it to 8 bits: wider fields keep their top 8
// bits, narrower ones are repeated downwards. Example: mask 0x7C00 (shift 10, width 5) with v
// 0x7C00 gives value 31; the loop ORs 31<<3 = 248 and 31>>2 = 7, so 255.
std::uint8_t maskedComponent(std::uint32_t v, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = lowBit(mask);
    std::uint32_t value = (v & mask) >> shift;
    int width = 0;
    // Width counts the run of ones from the low end of the shifted mask; a mask with gaps is
    // measured by its lowest run only.
    for (std::uint32_t m = mask >> shift; m & 1; m >>= 1)
        ++width;
    if (width >= 8)
        return std::uint8_t(value >> (width - 8));
    // Fewer than 8 bits: repeat the bits downwards, so that all ones gives 255.
    std::uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width)
        out |= filled + width <= 8 ? value << (8 - filled - width) : value >> (filled + width - 8);
    return std::uint8_t(out);
}

// The colours of an 8-bit bitmap as red-green-blue triples, rows from the top.
std::vector<std::uint8_t> bitmapRGB(const TWinGBitmap& bitmap)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Each index is looked up in the bitmap's colour table, so the JPEG encoder gets true
            // colour.
            const std::uint32_t q = bitmap.ColorTableEntry(bitmap.Rows(y)[x]);
            rgb.insert(rgb.end(), {QuadRed(q), QuadGreen(q), QuadBlue(q)});
        }
    return rgb;
}

// libjpeg reports fatal errors here; control goes back to the caller's setjmp.
struct JpegError {
    // Must stay the first member: jpegErrorExit casts libjpeg's error pointer back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    // Set by the setjmp in DecodeJPEG or EncodeJPEG before any libjpeg call that can fail.
    std::jmp_buf jump;
    // The formatted text of the fatal error, appended to the exception message.
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's exit: formats the message into the JpegError and jumps back, so the caller
// destroys the codec and throws.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Drops libjpeg's text output; warnings and traces print nothing.
void jpegQuiet(j_common_ptr) {}

// Data that ends before the picture does is an error, not a warning: libjpeg would fill the
// rest of the picture with grey, so a few hundred damaged bytes could stand for millions of
// pixels decoded for nothing, and a cut-off file would load as if whole. The decoder reads
// ahead, so a file that lacks only its end marker runs out in its last row of blocks: that
// one still loads.
void jpegWarningsOnEarlyEnd(j_common_ptr cinfo, int level)
{
    // Non-negative levels are trace messages; only warnings, at negative levels, are examined.
    if (level >= 0)
        return;
    const int code = cinfo->err->msg_code;
    // A marker met inside the coded data also ends the load as a fatal error.
    if (code == JWRN_HIT_MARKER)
        (*cinfo->err->error_exit)(cinfo);
    if (code == JWRN_JPEG_EOF && cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        // Example: with 10 rows of blocks, running out while reading row 8 (8 + 1 < 10) fails, but
        // in row 9 the warning is only counted.
        if (d->input_iMCU_row + 1 < d->total_iMCU_rows)
            (*cinfo->err->error_exit)(cinfo);
    }
    // Any other warning is counted and decoding carries on.
    ++cinfo->err->num_warnings;
}

// Run-length coded 8-bit (RLE8) or 4-bit (RLE4) pixels, rows bottom-up; pixels the codes
// skip stay 0 and codes beyond the picture are dropped.
void decodeRLE(const std::uint8_t* data, std::size_t size, int bits, TDecodedPicture& pic)
{
    std::int64_t x = 0, line = 0; // line counts from the bottom
    std::size_t pos = 0;
    // Writes a pixel only inside the picture, turning bottom-up lines into the top-down Pixels; x
    // advances either way, so later codes stay in step.
    auto put = [&](std::uint8_t v) {
        if (x < pic.Width && line < pic.Height)
            pic.Pixels[std::size_t(pic.Height - 1 - line) * std::size_t(pic.Width) + std::size_t(x)] = v;
        ++x;
    };
    // Throws when fewer than n bytes remain; size - pos cannot wrap because every advance is
    // checked first or clamped to size.
    auto need = [&](std::size_t n) {
        if (size - pos < n)
            BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap bits");
    };
    // Stops when all lines are done, at an end-of-picture code, or by throwing when the data runs
    // out.
    while (line < pic.Height) {
        need(2);
        const int count = data[pos], value = data[pos + 1];
        pos += 2;
        // An encoded run: count copies of value; in RLE4 the byte's two nibbles alternate, high
        // first. Example: count 5, value 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(std::uint8_t(bits == 8 ? value : ((i & 1) ? value & 15 : value >> 4)));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++line;
        } else if (value == 1) { // end of picture
            return;
        } else if (value == 2) { // move right and up
            // The next two bytes move right by dx and up by dy lines; the pixels passed over stay
            // 0.
            need(2);
            x += data[pos];
            line += data[pos + 1];
            pos += 2;
        } else { // a literal run, padded to a 16-bit boundary
            // A literal of value pixels; in RLE4 two pixels share a byte, so 5 pixels take 3
            // bytes.
            const std::size_t bytes = bits == 8 ? std::size_t(value) : std::size_t(value + 1) / 2;
            need(bytes);
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = data[pos + std::size_t(bits == 8 ? i : i / 2)];
                put(std::uint8_t(bits == 8 ? b : ((i & 1) ? b & 15 : b >> 4)));
            }
            // Skips the pad byte after an odd byte count; the clamp keeps pos within size when the
            // pad is missing.
            pos += bytes + (bytes & 1);
            pos = std::min(pos, size);
        }
    }
}

} // namespace

// ---- decoders ----

TDecodedPicture DecodeBMP(const std::uint8_t* data, std::size_t size)
{
    // The 14-byte file header must be present before the reader takes anything.
    if (size < 14)
        BitmapFormatError("Hit end of stream while reading bitmap file header");
    plat::ByteReader r(data, size, "Bitmap file");
    // The first two bytes are the signature; any other value is refused.
    if (r.u16le() != 19778)
        BitmapFormatError("Unable to load bitmap, Corrupt bitmap file header");
    r.skip(8);
    // Offset of the pixel data from the start of the file, used for both plain and run-length
    // data.
    const std::uint32_t offBits = r.u32le();
    if (!r.contains(r.pos(), 12))
        BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap info header");
    const std::uint32_t headerSize = r.u32le();
    std::int64_t width = 0, height = 0;
    int bits = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    // A 12-byte header is the older core form: 16-bit sizes, no compression field, and 3-byte
    // colour entries.
    const bool core = headerSize == 12;
    if (core) {
        width = r.u16le();
        height = r.u16le();
        r.u16le();
        bits = r.u16le();
    } else {
        // Any other header must be at least 40 bytes and lie wholly within the file.
        if (headerSize < 40 || !r.contains(14, headerSize))
            BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap info header");
        width = r.i32le();
        height = r.i32le();
        r.u16le();
        bits = r.u16le();
        compression = r.u32le();
        r.skip(12);
        colorsUsed = r.u32le();
        r.u32le();
        // Bitfields: the three masks follow the 40-byte header and are read from there whatever
        // headerSize says.
        if (compression == 3) {
            r.seek(14 + 40);
            r.require(12);
            for (auto& m : masks)
                m = r.u32le();
        }
    }
    // A negative height means rows are stored top-down.
    const bool topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1)
        BitmapFormatError(fmt("Unable to load bitmap, a bitmap of %lld x %lld pixels holds no picture", width, height));
    // Checked before any allocation, in 64 bits so that huge sizes cannot wrap.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPicturePixels)
        BitmapFormatError(fmt("Unable to load bitmap, a bitmap of %lld x %lld pixels is too large", width, height));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        BitmapFormatError(fmt("Unable to load bitmap, %lld bits per pixel are not supported", bits));
    // RLE8 is accepted only with 8 bits and RLE4 only with 4; other pairings fall through to the
    // error below.
    const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    if (rle && topDown)
        BitmapFormatError("Unable to load bitmap, a run-length coded bitmap must be stored bottom-up");
    if (compression != 0 && !rle && !(compression == 3 && (bits == 16 || bits == 32)))
        BitmapFormatError("Unable to load bitmap, bitmap must be uncompressed");
    // Uncompressed 16 and 32 bits use these fixed masks: 5 bits per channel, or 8.
    if (compression == 0 && bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (compression == 0 && bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }

    TDecodedPicture pic;
    pic.Width = int(width);
    pic.Height = int(height);
    pic.TrueColor = bits > 8;
    if (!pic.TrueColor) {
        // With colorsUsed 0 the table has 2 to the power bits entries: 2, 16 or 256.
        std::uint64_t count = colorsUsed ? colorsUsed : (1u << bits);
        if (count > 256)
            BitmapFormatError(fmt("Unable to load bitmap, a colour table of %lld entries is larger than 256", count));
        const std::size_t entrySize = core ? 3 : 4;
        // The table follows the info header, after the masks when bitfields were read.
        const std::size_t tableAt = 14 + headerSize + (compression == 3 ? 12 : 0);
        if (!r.contains(tableAt, count * entrySize))
            BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap colors");
        // Filled out to 256 entries so every index has a colour; unused entries stay 0.
        pic.Colors.assign(256, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + tableAt + i * entrySize;
            // Entries are stored blue, green, red.
            pic.Colors[i] = RGBQuadColor(e[2], e[1], e[0]);
        }
    }
    if (rle) {
        // The run-length data runs from offBits to the end of the file; decodeRLE checks its own
        // bounds.
        if (offBits > size)
            BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap bits");
        pic.Pixels.assign(std::size_t(width) * std::size_t(height), 0);
        decodeRLE(data + offBits, size - offBits, bits, pic);
        return pic;
    }
    // Rows are padded to 4 bytes. Example: 10 pixels at 4 bits is 40 bits, (40 + 31) / 32 * 4 = 8
    // bytes.
    const std::uint64_t stride = (std::uint64_t(width) * std::uint64_t(bits) + 31) / 32 * 4;
    // The whole pixel area must lie in the file, so the loop below needs no per-row checks.
    if (!r.contains(offBits, stride * std::uint64_t(height)))
        BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap bits");

    const std::size_t perPixel = pic.TrueColor ? 3 : 1;
    pic.Pixels.assign(std::size_t(width) * std::size_t(height) * perPixel, 0);
    for (std::int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint8_t* in = data + offBits + std::size_t(fileRow) * stride;
        // Bottom-up files put their first stored row at the bottom of the picture.
        const std::int64_t y = topDown ? fileRow : height - 1 - fileRow;
        std::uint8_t* out = pic.Pixels.data() + std::size_t(y) * std::size_t(width) * perPixel;
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bits) {
            // At 1 bit the leftmost pixel is the high bit of each byte.
            case 1: out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1; break;
            // At 4 bits the high nibble comes first.
            case 4: out[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
            case 8: out[x] = in[x]; break;
            case 24:
                // Stored blue, green, red; written out as red, green, blue.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
                break;
            default: {
                // 16 and 32 bits: the little-endian word is split into channels with the masks.
                const std::uint32_t v = bits == 16 ? std::uint32_t(in[2 * x] | in[2 * x + 1] << 8)
                                                   : std::uint32_t(in[4 * x]) | std::uint32_t(in[4 * x + 1]) << 8 |
                                                         std::uint32_t(in[4 * x + 2]) << 16 |
                                                         std::uint32_t(in[4 * x + 3]) << 24;
                out[3 * x] = maskedComponent(v, masks[0]);
                out[3 * x + 1] = maskedComponent(v, masks[1]);
                out[3 * x + 2] = maskedComponent(v, masks[2]);
            }
            }
        }
    }
    return pic;
}

TDecodedPicture DecodeJPEG(const std::uint8_t* data, std::size_t size, int colors)
{
    TDecodedPicture pic;
    std::vector<std::uint8_t> row;
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The standard error manager is installed first, then its exit, output and warning hooks are
    // replaced.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegQuiet;
    err.mgr.emit_message = jpegWarningsOnEarlyEnd;
    err.message[0] = 0;
    // Returns 0 now; a longjmp from jpegErrorExit lands here with 1, destroys the decoder and
    // throws with libjpeg's message.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw EInvalidGraphic(std::string("Unable to load JPEG picture, ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Checked from the header alone, before any decoding or allocation.
    if (std::uint64_t(cinfo.image_width) * cinfo.image_height > kMaxPicturePixels) {
        const long long w = cinfo.image_width, h = cinfo.image_height;
        jpeg_destroy_decompress(&cinfo);
        throw EInvalidGraphic(fmt("Unable to load JPEG picture, a picture of %lld x %lld pixels is too large", w, h));
    }
    cinfo.out_color_space = JCS_RGB;
    // With a colour count, libjpeg's two-pass quantiser builds the colormap and rows come back as
    // one index a pixel.
    if (colors > 0) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = colors;
        cinfo.two_pass_quantize = TRUE;
    }
    jpeg_start_decompress(&cinfo);
    pic.Width = int(cinfo.output_width);
    pic.Height = int(cinfo.output_height);
    pic.TrueColor = colors <= 0;
    // Read after jpeg_start_decompress, so an output with other than three components is still
    // handled below.
    const int components = cinfo.output_components;
    // The colormap has one row per component; with fewer than three, the first row stands in for
    // the missing ones.
    if (!pic.TrueColor) {
        pic.Colors.assign(256, 0);
        for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
            const std::uint8_t red = cinfo.colormap[0][i];
            const std::uint8_t green = cinfo.out_color_components > 1 ? cinfo.colormap[1][i] : red;
            const std::uint8_t blue = cinfo.out_color_components > 2 ? cinfo.colormap[2][i] : red;
            pic.Colors[std::size_t(i)] = RGBQuadColor(red, green, blue);
        }
        // The table is trimmed to the colours the quantiser actually made.
        pic.Colors.resize(std::size_t(std::min(cinfo.actual_number_of_colors, 256)));
    }
    const std::size_t perPixel = pic.TrueColor ? 3 : 1;
    pic.Pixels.assign(std::size_t(pic.Width) * std::size_t(pic.Height) * perPixel, 0);
    row.assign(std::size_t(pic.Width) * std::size_t(components), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        std::uint8_t* out = pic.Pixels.data() + y * std::size_t(pic.Width) * perPixel;
        // Indices and 3-component rows copy straight; otherwise each pixel's first component fills
        // all three channels.
        if (!pic.TrueColor || components == 3) {
            std::copy_n(row.begin(), std::size_t(pic.Width) * perPixel, out);
        } else {
            for (int x = 0; x < pic.Width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[std::size_t(x) * std::size_t(components)];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pic;
}

// Compresses top-down RGB triples, width * height * 3 bytes, into an in-memory JPEG.
std::vector<std::uint8_t> EncodeJPEG(const std::uint8_t* rgb, int width, int height)
{
    if (width < 1 || height < 1)
        throw EInvalidGraphic(fmt("Cannot write a picture of %lld x %lld pixels as JPEG", width, height));
    jpeg_compress_struct cinfo;
    JpegError err;
    // jpeg_mem_dest allocates and grows this buffer; it is released with std::free here and on the
    // error path.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegQuiet;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw EInvalidGraphic(std::string("Unable to write JPEG picture, ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must come after in_color_space is set, since the defaults are chosen from it.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(rgb + std::size_t(cinfo.next_scanline) * std::size_t(width) * 3)};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before the compressor is destroyed and the buffer freed.
    std::vector<std::uint8_t> out(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Indexed pictures keep their colour table; true-colour ones get a quantised palette and each
// pixel its nearest entry.
void PictureToBitmap(const TDecodedPicture& picture, TWinGBitmap& bitmap)
{
    TWinGPalette palette;
    std::vector<std::uint8_t> indices;
    if (picture.TrueColor) {
        CreateQuantizedPaletteRGB(picture.Pixels.data(), picture.Pixels.size() / 3, palette);
        indices.resize(picture.Pixels.size() / 3);
        // Caches the nearest index per colour, so each distinct colour is searched only once.
        std::unordered_map<std::uint32_t, std::uint8_t> nearest;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const std::uint8_t* p = &picture.Pixels[3 * i];
            const TColor c = RGB(p[0], p[1], p[2]);
            auto it = nearest.find(c);
            if (it == nearest.end())
                it = nearest.emplace(c, std::uint8_t(palette.NearestIndex(c))).first;
            indices[i] = it->second;
        }
    } else {
        palette.SetColors(picture.Colors.data(), int(std::min<std::size_t>(picture.Colors.size(), 256)));
    }
    bitmap.SetSize(picture.Width, picture.Height);
    // Entries beyond palette.Count() stay 0.
    std::array<std::uint32_t, 256> table{};
    palette.GetColors(table.data(), palette.Count());
    bitmap.SetColorTable(table);
    bitmap.SetPalette(palette.Handle());
    const std::vector<std::uint8_t>& px = picture.TrueColor ? indices : picture.Pixels;
    for (int y = 0; y < picture.Height; ++y)
        std::copy_n(px.data() + std::size_t(y) * std::size_t(picture.Width), picture.Width, bitmap.Rows(y));
}

// ---- filer ----

TBitmapFiler::TBitmapFiler()
{
    // JPEG is registered twice, once for each extension, with one shared import and export.
    RegisterFormat(new TBMPFormat(*this));
    RegisterFormat(new TPCXFormat(*this));
    RegisterFormat(new TJPGFormat(*this));
    RegisterFormat(new TJPEGFormat(*this));
}

TBitmapFiler::~TBitmapFiler()
{
    // Frees the target if the filer owns it.
    SetBitmap(nullptr);
    orvik::ReleaseInstance<TBitmapFiler>(this);
}

void TBitmapFiler::ReleaseInstance()
{
    TBitmapFiler* filer = AccessInstance<TBitmapFiler>(0);
    AccessInstance<TBitmapFiler>(2);
    delete filer;
}

TWinGBitmap& TBitmapFiler::Bitmap()
{
    // Made on demand; only a bitmap made here is owned and later deleted.
    if (!bitmap_) {
        bitmap_ = new TWinGBitmap();
        ownsBitmap_ = true;
    }
    return *bitmap_;
}

void TBitmapFiler::SetBitmap(TWinGBitmap* bitmap)
{
    // Deletes the old target only when owned and different from the new one; afterwards nothing is
    // owned, even for a null bitmap.
    if (ownsBitmap_ && bitmap_ != bitmap)
        delete bitmap_;
    ownsBitmap_ = false;
    bitmap_ = bitmap;
}

void TBitmapFiler::ExportByFileName(const std::string& fileName)
{
    // Checked here because Bitmap() would otherwise make and save an empty target.
    if (!bitmap_)
        throw EImpExpError("Nothing to save, bitmap not assigned");
    TImpExpFiler::ExportByFileName(fileName);
}

void TBitmapFiler::DrawPicture(const TWinGBitmap& picture)
{
    TWinGBitmap& target = Bitmap();
    // Resizing and palette come before drawing, so the draw uses the new size and colours.
    if (ResizeBitmap)
        target.SetSize(picture.Width(), picture.Height());
    if (UsePalette) {
        target.SetColorTable(picture.BitmapInfo().bmiColors);
        target.SetPalette(picture.GetPalette());
    }
    target.DrawBitmap(picture, StretchToFit, SmoothStretch);
}

// ---- formats ----

void TBMPFormat::ImportFromStream(TStream& stream)
{
    // The whole stream is read, since the decoder works on a byte range.
    const auto data = ReadToEnd(stream);
    TWinGBitmap picture;
    PictureToBitmap(DecodeBMP(data.data(), data.size()), picture);
    filer_.DrawPicture(picture);
}

void TBMPFormat::ExportToStream(TStream& stream) { filer_.Bitmap().SaveToStream(stream); }

void TPCXFormat::ImportFromStream(TStream& stream)
{
    TWinGBitmap picture;
    ReadPCX(stream, picture);
    filer_.DrawPicture(picture);
}

void TPCXFormat::ExportToStream(TStream& stream) { WritePCX(stream, filer_.Bitmap()); }

void TJPGFormat::ImportFromStream(TStream& stream)
{
    const auto data = ReadToEnd(stream);
    // Without quantising, the decoder reduces the picture to 236 colours of its choice.
    TWinGBitmap picture;
    // With QuantizeColors, libjpeg returns true colour and PictureToBitmap quantises it; otherwise
    // libjpeg reduces to 236 colours.
    PictureToBitmap(DecodeJPEG(data.data(), data.size(), filer_.QuantizeColors ? 0 : 236), picture);
    filer_.DrawPicture(picture);
}

void TJPGFormat::ExportToStream(TStream& stream)
{
    const TWinGBitmap& bitmap = filer_.Bitmap();
    // The JPEG encoder takes RGB, so indices are expanded through the colour table.
    const auto rgb = bitmapRGB(bitmap);
    const auto bytes = EncodeJPEG(rgb.data(), bitmap.Width(), bitmap.Height());
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

} // namespace orvik

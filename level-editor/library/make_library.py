#!/usr/bin/env python3
"""Writes the starter template library beside the programs.

    make_library.py FACTS OUTDIR

FACTS is entities.txt (the entity classes of each game); the brush shapes are made here. Into
OUTDIR go:
  brush/NAME.qbt              brush templates; both editions read this folder and layout
  GAME/entity/CAT/CLASS.qet   Vantor: one [EntDef] file per class, sub-folders by theme
  entity/CAT.qet              Vantor1: one file per theme, one section per class (Quake only)
  group/                      the (empty) group library both editions point at
"""
import math
import os
import re
import sys


def fmt(x):
    """A number as the profile files hold it: no trailing zeros, no "-0"."""
    x = round(x, 6)
    if x == 0:
        return "0"
    text = ("%.6f" % x).rstrip("0").rstrip(".")
    return text


def write_profile(path, sections):
    """sections: [(name, [(key, value), ...]), ...], written with CR LF as the editors write."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = []
    for name, keys in sections:
        lines.append("[%s]" % name)
        lines.extend("%s=%s" % (k, v) for k, v in keys)
    data = ("\r\n".join(lines) + "\r\n").encode("latin-1")
    # Only a changed file is rewritten, so that the build leaves file times alone.
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ---------------------------------------------------------------- brushes

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def centre(points):
    n = float(len(points))
    return tuple(sum(p[i] for p in points) / n for i in range(3))


def orient(vertices, face):
    """The face's vertices in a ring whose first three give an outward normal the way the
    editors compute it: (p0 - p1) x (p2 - p1)."""
    pts = [vertices[i] for i in face]
    c = centre(pts)
    out = sub(c, centre(vertices))
    # A normal of the face's plane pointing away from the solid's centre.
    n = cross(sub(pts[1], pts[0]), sub(pts[2], pts[0]))
    if dot(n, out) < 0:
        n = (-n[0], -n[1], -n[2])
    u = sub(pts[0], c)
    v = cross(n, u)
    ring = sorted(face, key=lambda i: math.atan2(dot(sub(vertices[i], c), v), dot(sub(vertices[i], c), u)))
    p0, p1, p2 = (vertices[i] for i in ring[:3])
    if dot(cross(sub(p0, p1), sub(p2, p1)), n) < 0:
        ring.reverse()
    return ring


def prism(base, z0=-0.5, z1=0.5):
    """A prism over a convex polygon of (x, y) points listed around it."""
    n = len(base)
    vertices = [(x, y, z0) for x, y in base] + [(x, y, z1) for x, y in base]
    faces = [list(range(n)), list(range(n, 2 * n))]
    faces += [[i, (i + 1) % n, n + (i + 1) % n, n + i] for i in range(n)]
    return vertices, faces


def column(sides):
    # Flat sides facing the axes, so the column sits on the grid.
    step = 2 * math.pi / sides
    return prism([(0.5 * math.cos(step * (i + 0.5)), 0.5 * math.sin(step * (i + 0.5))) for i in range(sides)])


def arch_piece():
    # One of eight pieces of a half-round arch: inner radius 0.5, outer 1, lying in x-z, the
    # thickness along y.
    a0, a1 = 0.0, math.pi / 8
    ring = [(0.5 * math.cos(a0), 0.5 * math.sin(a0)), (math.cos(a0), math.sin(a0)),
            (math.cos(a1), math.sin(a1)), (0.5 * math.cos(a1), 0.5 * math.sin(a1))]
    vertices, faces = prism(ring)
    return [(x, z, y) for x, y, z in vertices], faces


BRUSHES = [
    # name, category, scale, (vertices, faces)
    ("cube", "basic", (64, 64, 64), prism([(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)])),
    ("wedge", "basic", (64, 64, 64),
     ([(-0.5, -0.5, -0.5), (0.5, -0.5, -0.5), (0.5, 0.5, -0.5), (-0.5, 0.5, -0.5), (-0.5, 0.5, 0.5), (0.5, 0.5, 0.5)],
      [[0, 1, 2, 3], [3, 2, 5, 4], [0, 1, 5, 4], [0, 3, 4], [1, 2, 5]])),
    ("column6", "columns", (64, 64, 128), column(6)),
    ("column8", "columns", (64, 64, 128), column(8)),
    ("stairstep", "stairs", (64, 16, 8), prism([(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)])),
    ("archpiece", "arches", (64, 16, 64), arch_piece()),
]


def write_brushes(out):
    for name, category, scale, (vertices, faces) in BRUSHES:
        sections = [("BrushDef", [("Name", name), ("Category", category), ("Vertices", len(vertices)),
                                  ("Faces", len(faces)), ("Scale", " ".join(fmt(s) for s in scale))])]
        sections.append(("vertices", [("v%d" % i, " ".join(fmt(c) for c in v)) for i, v in enumerate(vertices)]))
        for j, face in enumerate(faces):
            sections.append(("face%d" % j, [("VList", " ".join(str(i) for i in orient(vertices, face)))]))
        write_profile(os.path.join(out, "brush", name + ".qbt"), sections)


# ---------------------------------------------------------------- entities

class Fault(Exception):
    pass


def read_facts(path):
    games, cls = [], None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            try:
                if word == "game":
                    parts = rest.split()
                    games.append({"name": parts[0], "folder": parts[1], "vantor1": "vantor1" in parts[2:],
                                  "classes": []})
                elif word == "class":
                    parts = rest.split()
                    cls = {"name": parts[0], "category": parts[1], "brush": parts[2] == "brush", "box": None,
                           "desc": "", "keys": [], "flags": []}
                    if parts[2] == "point":
                        cls["box"] = [float(p) for p in parts[3:9]]
                        if len(cls["box"]) != 6:
                            raise Fault("a point class needs six numbers")
                    elif parts[2] != "brush":
                        raise Fault("point or brush expected")
                    games[-1]["classes"].append(cls)
                elif word == "desc":
                    cls["desc"] = rest
                elif word == "key":
                    m = re.match(r'(\S+) ("[^"]*"|\S+) (.*)$', rest)
                    if not m:
                        raise Fault("key NAME DEFAULT TEXT expected")
                    default = m.group(2).strip('"')
                    cls["keys"].append((m.group(1), None if default == "-" else default, m.group(3)))
                elif word == "flag":
                    bit, name, text = rest.split(" ", 2)
                    cls["flags"].append((int(bit), name, text))
                else:
                    raise Fault("unknown line")
            except (Fault, IndexError, ValueError, TypeError) as e:
                raise SystemExit("%s:%d: %s" % (path, number, e))
    return games


def hint_lines(cls):
    lines = [cls["desc"]]
    if cls["keys"]:
        lines.append("Keys:")
        for name, default, text in cls["keys"]:
            lines.append("  %s%s: %s" % (name, "" if default is None else " (%s)" % default, text))
    if cls["flags"]:
        lines.append("Spawnflags:")
        for bit, name, text in cls["flags"]:
            lines.append("  %d %s: %s" % (bit, name, text))
    return lines


def attributes(cls):
    attrs = [(name, default) for name, default, _ in cls["keys"] if default is not None]
    if cls["flags"]:
        attrs.append(("spawnflags", "0"))
    return attrs


def entity_keys(cls, category):
    keys = [("Description", "|".join(hint_lines(cls))), ("Category", category)]
    if cls["box"]:
        b = cls["box"]
        keys += [("BoundMin", " ".join(fmt(x) for x in b[:3])), ("BoundMax", " ".join(fmt(x) for x in b[3:]))]
    keys.append(("Brush", "1" if cls["brush"] else "0"))
    attrs = attributes(cls)
    keys.append(("Attributes", len(attrs)))
    keys += [("Attr%d" % i, "%s|%s" % a) for i, a in enumerate(attrs)]
    return keys


def write_entities(out, games):
    for game in games:
        for cls in game["classes"]:
            path = os.path.join(out, game["folder"], cls["category"], cls["name"].lower() + ".qet")
            write_profile(path, [("EntDef", [("Name", cls["name"])] + entity_keys(cls, cls["category"]))])
        if game["vantor1"]:
            by_category = {}
            for cls in game["classes"]:
                by_category.setdefault(cls["category"], []).append(cls)
            for category, classes in by_category.items():
                write_profile(os.path.join(out, "entity", category + ".qet"),
                              [(c["name"], entity_keys(c, category)) for c in classes])


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_library.py FACTS OUTDIR")
    facts, out = sys.argv[1], sys.argv[2]
    games = read_facts(facts)
    write_brushes(out)
    write_entities(out, games)
    os.makedirs(os.path.join(out, "group"), exist_ok=True)


if __name__ == "__main__":
    main()

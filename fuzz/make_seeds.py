#!/usr/bin/env python3
"""Makes the seed corpora of fuzz/corpus/hpr and fuzz/corpus/classic from
small real files and small simulated objects. Run once by hand; the corpora
are kept in the tree. The map image and boundary seeds are written
here too. (The settings and Forestand seeds are documents the program itself
wrote; see fuzz/README.md.)

  fuzz/make_seeds.py DATA_FOLDER STANDSIM

DATA_FOLDER holds the real production files (hpr/, pri/, stm/); STANDSIM is a
built standsim program. Real hpr files are cut after their first stems and
closed again, so that each seed is a few kilobytes.
"""
import os
import struct
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")


def put(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def first_stems(text, stems):
    """The document up to its first `stems` Stem elements, closed again."""
    starts = [m.start() for m in re.finditer(rb"<(\w+:)?Stem[ >]", text)]
    if len(starts) <= stems:
        return text
    cut = text[: starts[stems]]
    prefix = re.search(rb"<(\w+:)?HarvestedProduction[ >]", text).group(1) or b""
    return cut + b"</" + prefix + b"Machine>\n</" + prefix + b"HarvestedProduction>\n"


def keep_first(text, element, keep):
    """Drops the elements of that name after the first `keep`."""
    pattern = re.compile(rb"<(\w+:)?" + element + rb"[ >].*?</(\w+:)?" + element + rb">\s*", re.S)
    count = 0

    def repl(m):
        nonlocal count
        count += 1
        return m.group(0) if count <= keep else b""

    return pattern.sub(repl, text)


def shorten_products(text, keep):
    """Drops most product definitions and their matrices (they make up most of a real file)."""
    text = keep_first(text, rb"ProductDefinition", keep)
    text = keep_first(text, rb"ExtrapolationCoefficient", 10)
    return keep_first(text, rb"ProductMatrixItem", 3)


def hpr_seeds(data, sim):
    seeds = {}
    for name in sorted(os.listdir(os.path.join(data, "hpr"))):
        with open(os.path.join(data, "hpr", name), "rb") as f:
            text = f.read()
        seeds["real_" + name] = shorten_products(first_stems(text, 2), 4)
    with tempfile.TemporaryDirectory() as tmp:
        for i, extra in enumerate([[], ["--machine", "johndeere", "--crane-data", "boom"],
                                   ["--machine", "rottne", "--hpr-version", "2.1", "--felled", "1"],
                                   ["--machine", "komatsu-ext", "--multi-tree", "1", "--duplicates", "1"]]):
            out = os.path.join(tmp, str(i))
            subprocess.run([sim, "--seed", str(10 + i), "--out", out, "--stems", "4", "--quiet"] + extra, check=True)
            for f in sorted(os.listdir(out)):
                if f.endswith(".hpr"):
                    with open(os.path.join(out, f), "rb") as h:
                        seeds["sim%d_%s" % (i, f)] = shorten_products(h.read(), 4)
    return seeds


def classic_seeds(data, sim):
    seeds = {}
    for sub in ("pri", "stm"):
        for name in sorted(os.listdir(os.path.join(data, sub))):
            with open(os.path.join(data, sub, name), "rb") as f:
                text = f.read()
            # The header records and a few thousand bytes of the lists.
            seeds["real_" + name] = text[:6000]
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sim, "--seed", "4", "--out", tmp, "--stems", "4", "--format", "pri", "--quiet"], check=True)
        subprocess.run([sim, "--seed", "5", "--out", tmp, "--stems", "4", "--inventory", "--quiet", "--overwrite"],
                       check=True)
        for f in sorted(os.listdir(tmp)):
            if f.endswith((".pri", ".inv")):
                with open(os.path.join(tmp, f), "rb") as h:
                    seeds["sim_" + f] = h.read()
    return seeds


def two_files(first, second):
    """The layer targets' input: the first file's length (2 bytes, little-endian), the two files."""
    return struct.pack("<H", len(first)) + first + second


def jpeg(width, height):
    return bytes([0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                  height >> 8, height & 255, width >> 8, width & 255, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9])


def polygon_shapefile(rings):
    """A polygon shapefile (.shp, .shx) of one record per ring of (x, y) points."""
    records, index = b"", b""
    xs = [x for r in rings for x, _ in r]
    ys = [y for r in rings for _, y in r]
    box = struct.pack("<4d", min(xs), min(ys), max(xs), max(ys))
    offset = 50  # in 16-bit words, after the header
    for i, ring in enumerate(rings):
        content = struct.pack("<i", 5) + struct.pack("<4d", min(x for x, _ in ring), min(y for _, y in ring),
                                                    max(x for x, _ in ring), max(y for _, y in ring))
        content += struct.pack("<ii", 1, len(ring)) + struct.pack("<i", 0)
        content += b"".join(struct.pack("<2d", x, y) for x, y in ring)
        records += struct.pack(">ii", i + 1, len(content) // 2) + content
        index += struct.pack(">ii", offset, len(content) // 2)
        offset += 4 + len(content) // 2

    def header(length_words):
        return (struct.pack(">i", 9994) + b"\0" * 20 + struct.pack(">i", length_words) +
                struct.pack("<ii", 1000, 5) + box + b"\0" * 32)

    return header(50 + len(records) // 2) + records, header(50 + len(index) // 2) + index


def layer_seeds():
    world = b"0.5\n0\n0\n-0.5\n499900.25\n6400200.25\n"
    put("map_image", "covering.bin", two_files(world, jpeg(800, 800)))
    put("map_image", "rotated.bin", two_files(b"0\n-1\n-1\n0\n500400\n6400400\n", jpeg(100, 100)))
    put("map_image", "rt90_commas.bin", two_files(b"0,5\r\n0\r\n0\r\n-0,5\r\n1500000\r\n6400200\r\n", jpeg(64, 48)))
    own = [(500000, 6400000), (500100, 6400000), (500100, 6400100), (500000, 6400000)]
    geo = [(15.0, 59.0), (15.01, 59.0), (15.01, 59.01), (15.0, 59.0)]
    for name, rings in (("own", [own]), ("geo", [geo]), ("two", [own, geo])):
        shp, shx = polygon_shapefile(rings)
        put("boundaries", name + ".bin", two_files(shp, shx))


def main():
    data, sim = sys.argv[1], sys.argv[2]
    for name, text in hpr_seeds(data, sim).items():
        put("hpr", name, text)
    for name, text in classic_seeds(data, sim).items():
        put("classic", name, text)
    layer_seeds()


if __name__ == "__main__":
    main()

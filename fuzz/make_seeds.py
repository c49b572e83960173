#!/usr/bin/env python3
"""Makes the seed corpora of fuzz/corpus/hpr and fuzz/corpus/classic from
small real files and small simulated objects. Run once by hand; the corpora
are kept in the tree. (The settings and Forestand seeds are documents the
program itself wrote; see fuzz/README.md.)

  fuzz/make_seeds.py DATA_FOLDER STANDSIM

DATA_FOLDER holds the real production files (hpr/, pri/, stm/); STANDSIM is a
built standsim program. Real hpr files are cut after their first stems and
closed again, so that each seed is a few kilobytes.
"""
import os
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


def main():
    data, sim = sys.argv[1], sys.argv[2]
    for name, text in hpr_seeds(data, sim).items():
        put("hpr", name, text)
    for name, text in classic_seeds(data, sim).items():
        put("classic", name, text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The three text exports of a simulated object read by a spreadsheet-like
reader (Python's csv module, tab delimiter): one row per stem, per
inventoried tree and per log, and their volume columns sum to the report's.

Usage: check_text_exports.py STANDSIM QUORVIK WORKDIR
"""
import csv
import json
import math
import os
import shutil
import subprocess
import sys


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\r\n")
    assert lines[-1] == "", f"{path}: the last line does not end with CR LF"
    assert all("\n" not in l and "\r" not in l for l in lines), f"{path}: a bare line break"
    reader = csv.reader(lines[:-1], delimiter="\t")
    return list(reader)


def close(a, b, what):
    assert math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-6), f"{what}: {a} != {b}"


def main():
    standsim, quorvik, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    sim = os.path.join(work, "sim")
    subprocess.run([standsim, "--seed", "5", "--stems", "800", "--inventory", "--fuel", "0.2", "--out", sim,
                    "--quiet"], check=True)
    hpr = sorted(os.path.join(sim, n) for n in os.listdir(sim) if n.endswith(".hpr"))
    out = os.path.join(work, "out")
    report = os.path.join(work, "report.json")
    subprocess.run([quorvik, "analyse", "--quiet", "--json", report, "--export", out, "--inventory",
                    os.path.join(sim, "inventory_1.inv")] + hpr, check=True)
    r = json.load(open(report, encoding="utf-8"))
    truth = json.load(open(os.path.join(sim, "truth.json"), encoding="utf-8"))
    caption = r["object"]["caption"]

    stems = rows(os.path.join(out, caption + ".txt"))
    assert stems[0][0] == "StemKey" and stems[0][2] == "DBH (mm)", stems[0]
    assert len(stems) - 1 == r["stems"]["accepted"], (len(stems), r["stems"]["accepted"])
    keys = [int(row[0]) for row in stems[1:]]
    assert len(set(keys)) == len(keys)
    assert all(int(row[2]) > 0 for row in stems[1:])

    trees = rows(os.path.join(out, caption + "_inv.txt"))
    assert trees[0][2].startswith("Skattad volym"), trees[0]
    assert len(trees) - 1 == r["inventory"]["trees"] == truth["inventory"][0]["species"][0]["stems"]
    close(sum(float(row[2]) for row in trees[1:]), r["inventory"]["volume"], "inventory volume")
    close(sum(float(row[2]) for row in trees[1:]), r["selection"]["blocks"]["after"][0]["volume"], "after volume")

    logs = rows(os.path.join(out, caption + "_logs.txt"))
    assert logs[0][:3] == ["vo", "StemKey", "TrslgNr"], logs[0]
    assert len(logs) - 1 == r["stems"]["logs"], (len(logs), r["stems"]["logs"])
    close(sum(float(row[9]) for row in logs[1:]), r["stems"]["logM3sob"], "log m3sob")
    close(sum(float(row[10]) for row in logs[1:]), r["stems"]["logM3sub"], "log m3sub")
    # Every log belongs to a stem of the stem file, numbered 1, 2, ... within it.
    stemKeys = set(keys)
    last = {}
    for row in logs[1:]:
        k, n = int(row[1]), int(row[8])
        assert k in stemKeys, k
        assert n == last.get(k, 0) + 1, (k, n)
        last[k] = n
    print(f"{len(stems) - 1} stems, {len(trees) - 1} inventoried trees, {len(logs) - 1} logs: counts and volume sums agree")


if __name__ == "__main__":
    main()

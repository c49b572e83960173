#!/usr/bin/env python3
"""The position quality figures of simulated objects, gathered into a table.

gnss.py one REPORT.json CONDITION MACHINE SEED   one run's figures as a JSON line
gnss.py table WORK                               the Markdown table of every run in WORK
"""
import glob
import json
import os
import statistics
import sys


def one(report, condition, machine, seed):
    try:
        with open(report, encoding="utf-8") as f:
            g = json.load(f).get("gnss", {})
    except (OSError, ValueError):
        g = {}
    print(json.dumps({"condition": int(condition), "machine": machine, "seed": int(seed),
                      "stems": g.get("stems", 0), "median": g.get("medianSpotStep"),
                      "p90": g.get("p90SpotStep"), "jumps": g.get("jumps", 0),
                      "without": g.get("withoutPositionShare", 0), "meanStep": g.get("meanStep"),
                      "verdict": g.get("verdict", "none")}))


def fmt(v, d=2):
    return "-" if v is None else f"{v:.{d}f}"


def table(work):
    names = {}
    for p in glob.glob(os.path.join(work, "condition_*")):
        with open(p, encoding="utf-8") as f:
            names[int(p.rsplit("_", 1)[1])] = f.read().strip().split("|")[0]
    runs = []
    for p in glob.glob(os.path.join(work, "*", "result.json")):
        with open(p, encoding="utf-8") as f:
            runs.append(json.loads(f.read()))
    print("| condition | runs | median step at a spot (m) | 90th percentile (m), mean [min-max] "
          "| jumps per 100 stems | mean step, old rule (m) [min-max] | verdicts |")
    print("|---|---|---|---|---|---|---|")
    for c in sorted(names):
        rs = [r for r in runs if r["condition"] == c and r["p90"] is not None]
        if not rs:
            print(f"| {names[c]} | 0 | | | | | |")
            continue
        med = [r["median"] for r in rs]
        p90 = [r["p90"] for r in rs]
        jumps = [100.0 * r["jumps"] / max(1, r["stems"]) for r in rs]
        mean = [r["meanStep"] for r in rs]
        verdicts = {}
        for r in rs:
            verdicts[r["verdict"]] = verdicts.get(r["verdict"], 0) + 1
        vtext = ", ".join(f"{k} {v}" for k, v in sorted(verdicts.items()))
        print(f"| {names[c]} | {len(rs)} | {fmt(statistics.mean(med))} [{fmt(min(med))}-{fmt(max(med))}] "
              f"| {fmt(statistics.mean(p90))} [{fmt(min(p90))}-{fmt(max(p90))}] "
              f"| {fmt(statistics.mean(jumps))} | {fmt(statistics.mean(mean))} [{fmt(min(mean))}-{fmt(max(mean))}] "
              f"| {vtext} |")


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "one":
        one(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "table":
        table(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)

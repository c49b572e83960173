#!/usr/bin/env python3
"""The comparison behind bench/accuracy.sh.

  accuracy.py one DIR CONDITION SEED
      compares DIR/report.json (quorvik analyse --json) with DIR/truth.json
      (standsim) and prints one JSON result
  accuracy.py table WORK OUT SECONDS JOBS SEEDS CORES
      gathers WORK/*/result.json into the markdown table OUT
  accuracy.py positions TRUTH STEMS
      the machine positions of the stem text file STEMS (quorvik analyse
      --export) against the true machine positions in TRUTH: root mean
      square error per axis, m, as JSON

Every calculation area is compared with the simulated sub-stand that holds
most of its squares (the square's centre inside the sub-stand's polygon).
The object's figures are the calculation areas' figures weighted by their
area, against the simulated object as a whole.
"""
import glob
import json
import math
import os
import statistics
import sys


def inside(poly, n, e):
    """Point in polygon (vertices as [northing, easting]), even-odd rule."""
    c = False
    m = len(poly)
    for k in range(m):
        n1, e1 = poly[k]
        n2, e2 = poly[(k + 1) % m]
        if (e1 > e) != (e2 > e):
            t = n1 + (e - e1) * (n2 - n1) / (e2 - e1)
            if n < t:
                c = not c
    return c


def road_length(truth, with_turns=False):
    """The simulated strip roads' length; with_turns adds the turns at the edge."""
    roads = truth["strip_roads"]
    total = 0.0
    for line, kind in zip(roads["lines"], roads["kinds"]):
        if kind != "road" and not (with_turns and kind == "turn"):
            continue
        (n1, e1), (n2, e2) = line
        total += math.hypot(n2 - n1, e2 - e1)
    return total


def one(d, condition, seed):
    with open(os.path.join(d, "truth.json")) as f:
        truth = json.load(f)
    out = {"condition": int(condition), "seed": int(seed)}
    try:
        with open(os.path.join(d, "report.json")) as f:
            rep = json.load(f)
    except (OSError, ValueError):
        out["failed"] = True
        print(json.dumps(out))
        return
    stands = truth["stands"]
    g = rep["grid"]["gridSize"]
    minN, minE = rep["grid"]["areaMinX"], rep["grid"]["areaMinY"]

    areas = []
    for cl in rep["clusters"]:
        if cl["summary"] or not cl["kvarPrognos"]:
            continue
        for a in cl["calcAreas"]:
            if not a["area"] > 0:
                continue
            votes = {}
            for i, j in a["squares"]:
                e = minE + (i + 0.5) * g
                n = minN + (j + 0.5) * g
                for k, s in enumerate(stands):
                    if inside(s["polygon"], n, e):
                        votes[k] = votes.get(k, 0) + 1
                        break
            if not votes:
                continue
            s = stands[max(votes, key=votes.get)]
            A = a["area"]
            prognosis = a["before"]["basalArea"] > 0
            areas.append({
                "area": A,
                "prognosis": prognosis,
                "removed": a["removal"]["basalArea"] / A,
                "removed_true": s["removed"]["basal_area_ha"],
                "remaining": a["remaining"]["basalArea"] / A,
                "remaining_true": s["after"]["basal_area_ha"],
                "height": a["OH"],
                "height_true": s["dominant_height_m"],
                "judgement": a["templateJudgement"],
                "judgement_true": s["template"]["judgement"],
            })
    out["areas"] = areas

    # The object as a whole.
    area_true = truth["area_ha"]
    out["area_pct"] = 100 * (rep["grid"]["totAreal"] - area_true) / area_true
    roads_true = road_length(truth)
    out["roads_pct"] = 100 * (rep["stripRoads"]["stickvagslangd"] - roads_true) / roads_true if roads_true > 0 else None
    driven = road_length(truth, with_turns=True)
    out["driven_pct"] = 100 * (rep["stripRoads"]["stickvagslangd"] - driven) / driven if driven > 0 else None
    withp = [a for a in areas if a["prognosis"]]
    A = sum(a["area"] for a in areas)
    Ap = sum(a["area"] for a in withp)
    tot = truth["total"]
    hsum = sum(s["dominant_height_m"] * s["area_ha"] for s in stands)
    out["object"] = {
        "removed": sum(a["removed"] * a["area"] for a in areas) / A if A else None,
        "removed_true": tot["removed"]["basal_area_ha"],
        "remaining": sum(a["remaining"] * a["area"] for a in withp) / Ap if Ap else None,
        "remaining_true": tot["after"]["basal_area_ha"],
        "height": sum(a["height"] * a["area"] for a in areas) / A if A else None,
        "height_true": hsum / sum(s["area_ha"] for s in stands),
        "judged_right": sum(a["area"] for a in areas if a["judgement"] == a["judgement_true"]) / A if A else 0,
        "prognosis_share": Ap / A if A else 0,
    }
    print(json.dumps(out))


def fmt(v, d=2):
    return "–" if v is None else f"{v:.{d}f}"


def median_worst(errs):
    errs = [abs(e) for e in errs if e is not None]
    if not errs:
        return None, None
    return statistics.median(errs), max(errs)


def weighted_median(pairs):
    """Median of |error| weighted by area: pairs of (error, area)."""
    pairs = sorted((abs(e), w) for e, w in pairs)
    total = sum(w for _, w in pairs)
    if total <= 0:
        return None
    run = 0
    for e, w in pairs:
        run += w
        if run >= total / 2:
            return e
    return pairs[-1][0]


def table(work, out, seconds, jobs, seeds, cores):
    results = {}
    names = {}
    for path in glob.glob(os.path.join(work, "condition_*")):
        i = int(path.rsplit("_", 1)[1])
        with open(path) as f:
            line = f.read().strip()
        name, opts = (line.split("|") + [""])[:2]
        analyse = line.split("|")[2] if line.count("|") >= 2 else ""
        names[i] = (name, opts, analyse)
    for path in glob.glob(os.path.join(work, "*", "result.json")):
        with open(path) as f:
            text = f.read().strip()
        if not text:
            continue
        r = json.loads(text)
        results.setdefault(r["condition"], []).append(r)

    L = []
    L.append("# Accuracy of the analysis on simulated thinnings")
    L.append("")
    L.append("Measured by `bench/accuracy.sh`: for every condition, `standsim` simulates "
             f"{seeds} objects (seeds 1 to {seeds}; one object of 4 ha with the three default sub-stands "
             "unless the condition gives its own) and `quorvik analyse` reads their production files; "
             "`bench/accuracy.py` compares each report with the simulation's truth.json. "
             f"The {sum(len(v) for v in results.values())} runs took {seconds} s with {jobs} at a time "
             f"on {cores} cores.")
    L.append("")
    L.append("Errors are analysis minus truth. **Object**: the whole object; the removed, remaining "
             "and dominant-height figures are the calculation areas' own weighted by their area "
             "(remaining: the areas with a prognosis), against the simulated object; the columns give "
             "the median and the worst absolute error over the seeds. **Per area**: each calculation "
             "area against the simulated sub-stand that holds most of its squares; median, "
             "area-weighted mean and worst absolute error over every area of every seed. "
             "**Verdict**: the share of the area whose template verdict (too hard, right, too light; "
             "the default template's band around its line after thinning) on the predicted remaining "
             "stand equals the verdict on the true remaining stand; an area without a successful "
             "prognosis counts as a different verdict. The strip-road length is compared with the "
             "simulated strip roads (not the turns at the object's edge), and in the next column with "
             "the roads and the turns together, the whole track the machine drove.")
    L.append("")
    L.append("What the figures say against what was hoped for, and where a miss comes from: "
             "[README.md](README.md#accuracy-against-simulated-thinnings).")
    L.append("")
    L.append("## Per object (median / worst over the seeds)")
    L.append("")
    L.append("| condition | harvested area % | strip road length % | strip roads and turns % | removed BA m²/ha "
             "| remaining BA m²/ha | dominant height m | verdict right, % of area (median / lowest) "
             "| area with prognosis % |")
    L.append("|---|---|---|---|---|---|---|---|---|")
    for i in sorted(results):
        rs = [r for r in results[i] if not r.get("failed")]
        name = names.get(i, (str(i), "", ""))[0]
        failed = len(results[i]) - len(rs)
        cells = [name + (f" ({failed} failed)" if failed else "")]
        for key in ("area_pct", "roads_pct", "driven_pct"):
            m, w = median_worst([r.get(key) for r in rs])
            cells.append(f"{fmt(m, 1)} / {fmt(w, 1)}")
        for key in ("removed", "remaining", "height"):
            errs = [r["object"][key] - r["object"][key + "_true"] for r in rs if r["object"][key] is not None]
            m, w = median_worst(errs)
            cells.append(f"{fmt(m)} / {fmt(w)}")
        right = [100 * r["object"]["judged_right"] for r in rs]
        cells.append(f"{fmt(statistics.median(right), 0)} / {fmt(min(right), 0)}" if right else "–")
        share = [100 * r["object"]["prognosis_share"] for r in rs]
        cells.append(fmt(statistics.median(share), 0) if share else "–")
        L.append("| " + " | ".join(cells) + " |")
    L.append("")
    L.append("## Per calculation area (median / area-weighted mean / worst over all areas)")
    L.append("")
    L.append("| condition | areas | removed BA m²/ha | remaining BA m²/ha | remaining, mean signed m²/ha "
             "| dominant height m | verdict right, % of area | verdicts true: too hard / right / too light, % of area |")
    L.append("|---|---|---|---|---|---|---|---|")
    for i in sorted(results):
        areas = [a for r in results[i] if not r.get("failed") for a in r["areas"]]
        name = names.get(i, (str(i), "", ""))[0]
        cells = [name, str(len(areas))]
        A = sum(a["area"] for a in areas)
        for key, only in (("removed", False), ("remaining", True), ("height", False)):
            sel = [a for a in areas if a["prognosis"] or not only]
            errs = [(a[key] - a[key + "_true"], a["area"]) for a in sel]
            W = sum(w for _, w in errs)
            if not errs or W <= 0:
                cells.append("–")
                continue
            m = statistics.median(abs(e) for e, _ in errs)
            mean = sum(abs(e) * w for e, w in errs) / W
            worst = max(abs(e) for e, _ in errs)
            cells.append(f"{fmt(m)} / {fmt(mean)} / {fmt(worst)}")
            if key == "remaining":
                cells.append(fmt(sum(e * w for e, w in errs) / W))
        right = sum(a["area"] for a in areas if a["judgement"] == a["judgement_true"])
        cells.append(fmt(100 * right / A, 0) if A else "–")
        parts = []
        for j in ("too hard", "right", "too light"):
            parts.append(fmt(100 * sum(a["area"] for a in areas if a["judgement_true"] == j) / A, 0) if A else "–")
        cells.append(" / ".join(parts))
        L.append("| " + " | ".join(cells) + " |")
    L.append("")
    L.append("## What the analysis said where the verdicts differ (% of each condition's area)")
    L.append("")
    L.append("| condition | true verdict → predicted: share of area |")
    L.append("|---|---|")
    for i in sorted(results):
        areas = [a for r in results[i] if not r.get("failed") for a in r["areas"]]
        A = sum(a["area"] for a in areas)
        pairs = {}
        for a in areas:
            if a["judgement"] != a["judgement_true"]:
                k = (a["judgement_true"], a["judgement"] or "no prognosis")
                pairs[k] = pairs.get(k, 0) + a["area"]
        text = ", ".join(f"{t} → {p}: {100 * w / A:.0f}" for (t, p), w in sorted(pairs.items(), key=lambda x: -x[1]))
        L.append(f"| {names.get(i, (str(i), '', ''))[0]} | {text or 'none'} |")
    L.append("")
    L.append("## Conditions")
    L.append("")
    L.append("| condition | standsim options | quorvik analyse options |")
    L.append("|---|---|---|")
    for i in sorted(names):
        name, opts, analyse = names[i]
        L.append(f"| {name} | `--seed N {opts}`".rstrip() + " | " + (f"`{analyse}`" if analyse else "") + " |")
    L.append("")
    with open(out, "w") as f:
        f.write("\n".join(L))


def positions(truth_path, stems_path):
    with open(truth_path) as f:
        truth = {s["key"]: s for s in json.load(f)["stems"]}
    sq, n = 0.0, 0
    with open(stems_path, encoding="utf-8", errors="replace") as f:
        head = f.readline().rstrip("\n").split("\t")
        key = head.index("StemKey")
        north = next(i for i, h in enumerate(head) if h.endswith("X (m)"))
        east = next(i for i, h in enumerate(head) if h.endswith("Y (m)"))
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) <= max(key, north, east) or not cols[north].strip():
                continue
            t = truth.get(int(cols[key]))
            if not t or "machine_x" not in t:
                continue
            sq += (float(cols[north]) - t["machine_x"]) ** 2 + (float(cols[east]) - t["machine_y"]) ** 2
            n += 1
    print(json.dumps({"stems": n, "rms_per_axis_m": math.sqrt(sq / (2 * n)) if n else None}))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "positions":
        positions(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 5 and sys.argv[1] == "one":
        one(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) >= 8 and sys.argv[1] == "table":
        table(*sys.argv[2:8])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()

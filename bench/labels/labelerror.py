#!/usr/bin/python3
"""The label error of callers' regions against labels drawn by biologists.

    bench/labels/labelerror.py RUNDIR [--markdown FILE] [--json FILE]

RUNDIR is what bench/labels/run.sh writes: RUNDIR/<set>/<sample>/labels.bed
(chrom, start, end, annotation, sample) and, for each caller that ran,
RUNDIR/<set>/<sample>/<caller>.bed (chrom, start, end; further columns,
comments and track lines ignored), in the labels' coordinates.

Per sample and label, for the regions of one caller on that sample (all
intervals half-open, 0-based):
- peaks: a false negative when no region overlaps the label;
- noPeaks: a false positive when any region overlaps it;
- peakStart: a false negative when no region starts inside the label (its
  first base in [start, end)), a false positive when two or more do;
- peakEnd: the same for the regions' last bases.
Error = (false positives + false negatives) / labels, per sample, per set and
over every label of all sets. Markdown to standard output (or --markdown), the
figures of every sample and caller in --json.
"""
import argparse
import json
import os
import sys

KINDS = ("peaks", "noPeaks", "peakStart", "peakEnd")
# run.sh's callers, ours first; any other caller's file follows them.
ORDER = ["ours-coverage", "ours-coverage-sampled", "ours-bedgraph", "ours-domain", "chromhmm", "macs2-broad", "macs2-peak"]


def rows_of(path, columns):
    rows = []
    with open(path) as lines:
        for number, line in enumerate(lines, 1):
            if not line.strip() or line.startswith(("#", "track", "browser")):
                continue
            fields = line.split()
            if len(fields) < columns:
                sys.exit(f"labelerror.py: {path} line {number}: {len(fields)} fields, expected {columns}")
            rows.append(fields)
    return rows


def read_labels(path):
    labels = []
    for chrom, start, end, kind, *_ in rows_of(path, 4):
        if kind not in KINDS:
            sys.exit(f"labelerror.py: {path}: unknown label '{kind}' (not one of {', '.join(KINDS)})")
        labels.append((chrom, int(start), int(end), kind))
    return labels


def read_regions(path):
    return [(chrom, int(start), int(end)) for chrom, start, end, *_ in rows_of(path, 3)]


def label_errors(labels, regions):
    """(false positives, false negatives) of each label, in the labels' order."""
    out = []
    for chrom, start, end, kind in labels:
        mine = [(s, e) for c, s, e in regions if c == chrom]
        if kind == "peaks":
            out.append((0, int(not any(s < end and start < e for s, e in mine))))
        elif kind == "noPeaks":
            out.append((int(any(s < end and start < e for s, e in mine)), 0))
        else:
            edges = [s if kind == "peakStart" else e - 1 for s, e in mine]
            inside = sum(start <= x < end for x in edges)
            out.append((int(inside >= 2), int(inside == 0)))
    return out


def tally(labels, errors):
    """Labels, false positives and negatives in all and by kind."""
    figures = {"labels": 0, "fp": 0, "fn": 0,
               "by_kind": {k: {"labels": 0, "fp": 0, "fn": 0} for k in KINDS}}
    for (_, _, _, kind), (fp, fn) in zip(labels, errors):
        for place in (figures, figures["by_kind"][kind]):
            place["labels"] += 1
            place["fp"] += fp
            place["fn"] += fn
    return figures


def add(a, b):
    return {"labels": a["labels"] + b["labels"], "fp": a["fp"] + b["fp"], "fn": a["fn"] + b["fn"],
            "by_kind": {k: {n: a["by_kind"][k][n] + b["by_kind"][k][n] for n in ("labels", "fp", "fn")}
                        for k in KINDS}} if a else b


def error(figures):
    return (figures["fp"] + figures["fn"]) / figures["labels"] if figures and figures["labels"] else None


def percent(value):
    return "–" if value is None else f"{100 * value:.1f}"


def collect(rundir):
    """{set: {sample: {caller: figures}}} and the callers in the order first met."""
    sets, callers = {}, []
    for name in sorted(os.listdir(rundir)):
        folder = os.path.join(rundir, name)
        if not os.path.isdir(folder):
            continue
        for sample in sorted(os.listdir(folder)):
            labels_path = os.path.join(folder, sample, "labels.bed")
            if not os.path.exists(labels_path):
                continue
            labels = read_labels(labels_path)
            found = {}
            for entry in sorted(os.listdir(os.path.join(folder, sample))):
                if entry.endswith(".bed") and entry != "labels.bed":
                    caller = entry[:-4]
                    regions = read_regions(os.path.join(folder, sample, entry))
                    found[caller] = tally(labels, label_errors(labels, regions))
                    found[caller]["regions"] = len(regions)
                    if caller not in callers:
                        callers.append(caller)
            sets.setdefault(name, {})[sample] = found
    callers.sort(key=lambda c: (ORDER.index(c) if c in ORDER else len(ORDER), c))
    return sets, callers


def report(sets, callers):
    lines = []

    def table(title, header, rows, text=""):
        lines.extend([f"#### {title}", ""] + ([text, ""] if text else []))
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "---|" * len(header))
        lines.extend("| " + " | ".join(row) + " |" for row in rows)
        lines.append("")

    totals = {c: None for c in callers}
    per_set = {}
    for name, samples in sets.items():
        per_set[name] = {c: None for c in callers}
        for found in samples.values():
            for c in callers:
                if c in found:
                    per_set[name][c] = add(per_set[name][c], found[c])
                    totals[c] = add(totals[c], found[c])
    table("Label error by set", ["set", "labels"] + callers,
          [[name, str(max((f or {"labels": 0})["labels"] for f in per_set[name].values()))]
           + [percent(error(per_set[name][c])) for c in callers] for name in sets]
          + [["all", str(max((f or {"labels": 0})["labels"] for f in totals.values()))]
             + [percent(error(totals[c])) for c in callers]],
          "Percent of labels wrong: (false positives + false negatives) / labels.")
    table("Label error by sample", ["set", "sample", "labels"] + callers,
          [[name, sample, str(max(f["labels"] for f in found.values()) if found else 0)]
           + [percent(error(found.get(c))) + (f" ({found[c]['regions']})" if c in found else "")
              for c in callers]
           for name, samples in sets.items() for sample, found in samples.items()],
          "Percent of the sample's labels wrong (regions called on the sample's span in brackets).")
    rows = []
    for name in list(sets) + ["all"]:
        figures = per_set[name] if name != "all" else totals
        for c in callers:
            f = figures[c]
            if f:
                rows.append([name, c] + [f"{f['by_kind'][k]['fp']}/{f['by_kind'][k]['fn']} of "
                                         f"{f['by_kind'][k]['labels']}" for k in KINDS]
                            + [f"{f['fp']}/{f['fn']}"])
    table("False positives and negatives by label kind", ["set", "caller"] + list(KINDS) + ["all FP/FN"],
          rows, "FP/FN of N labels of each kind.")
    return "\n".join(lines), {"sets": sets, "per_set": per_set, "all": totals}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("rundir")
    parser.add_argument("--markdown", help="write the tables here instead of standard output")
    parser.add_argument("--json", help="write every figure here")
    arguments = parser.parse_args()
    sets, callers = collect(arguments.rundir)
    if not callers:
        sys.exit(f"labelerror.py: no caller's regions under {arguments.rundir}")
    text, figures = report(sets, callers)
    if arguments.markdown:
        with open(arguments.markdown, "w") as out:
            out.write(text + "\n")
    else:
        print(text)
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump(figures, out, indent=1)
            out.write("\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures each differential caller against the known truth of simulated
pairs of conditions.

    bench/differential/evaluate.py OUTDIR [OUTDIR ...] [--markdown FILE] [--json FILE]

Each OUTDIR is a folder of bench/differential/simulate.py (differential.bed,
genome.sizes) with the callers' folders that run-callers.sh wrote under
OUTDIR/callers/. A call is a region with a direction (+: more of the mark in
the second condition, B; -: less) and a score (higher: surer):

- macs2-bdgdiff, macs2-bdgdiff-broad: diff_*_cond2.bed (+) and
  diff_*_cond1.bed (-); score: the log10 likelihood ratio (column 5);
- edger-windows, deseq2-windows, edger-spikein-windows (and edger-known-domains,
  the truth's domains tested one by one: no caller, a bound): regions-0.05.bed (the windows at FDR 5 %
  merged); score: its pValue column (-log10 of the smallest window p-value);
  the regions at a reported FDR of 1, 5 and 10 % are regions-0.01.bed,
  regions-0.05.bed and regions-0.10.bed;
- chromhmm-concat: the segments of the differential states merged where they
  touch and share a direction. A state of emissions eA, eB (model/emissions_4.txt)
  is gained where eB >= 2 eA and eB - eA >= 0.2, lost the other way round, else
  not differential; a call's score is the mean, over its 200 bp bins, of the
  posterior of the states of its direction (model/POSTERIOR/);
- ours-differential: results/AvsB.differential.broadPeak.gz; the strand is the
  direction, the score its pValue (-log10(1 - P(differs))), the reported FDR
  10^-qValue.

Calls on chromosomes outside genome.sizes (the spike-in genome) are left out.

Figures:
- base-pair precision, recall and F1 of gained + lost: a called bp is true
  where it lies in a gained domain and the call says + or in a lost domain and
  the call says -. Called bp in a changed domain whose direction the call
  shares are neither true nor false (a real difference, not a gain or a loss):
  precision = true bp / (called bp - those); recall = true bp / gained + lost bp;
- PR-AUC: the calls ranked by score (ties as one step), precision and recall
  as above after each step, the area as average precision (the sum of each
  step's gain in recall times the precision after it): the curve ends at the
  caller's recall, so a caller that calls less cannot score more;
- recall per class: the share of the bp of gained (called +), lost (-) and
  changed (called in their direction) domains, for gained + lost also by
  strength; the share of shared domains' bp called (either direction: false);
  domains recalled: at least half of their bp called so;
- realised FDR at a reported 1, 5 and 10 %: among the regions at that level,
  the share that is false (less than half of its bp in a gained, lost or
  changed domain of its direction), and the share of their bp outside such
  domains;
- log2 fold change: where a caller reports one (signalValue), for each call
  lying mostly in one gained, lost or changed domain of its direction, its
  difference from the domain's log2 ratio by depth and by spike-in: the bias
  and the mean absolute error, weighed by the calls' bp;
- time and peak memory of the whole job from the BAMs (callers/times.tsv; the
  bdgdiff rows add the callpeak job they read).

With several OUTDIRs a figure is the mean over them, the range in brackets.
Markdown to standard output (or --markdown), every figure per OUTDIR in --json.
"""
import argparse
import glob
import json
import math
import os
import sys

import numpy as np

import single_condition

base = single_condition.load("evaluate")
Cover, covers, EMPTY, Unreadable = base.Cover, base.covers, base.EMPTY, base.Unreadable
BIN = 200
LEVELS = (0.01, 0.05, 0.10)
CONTRAST = "AvsB"
EMISSION_RATIO, EMISSION_GAP = 2.0, 0.2
TOLERANCE = 1e-9   # emissions read as text: 0.3 - 0.1 is a hair below 0.2
LABELS = {
    "ours-differential": "ours, differential",
    "edger-windows": "edgeR QL, 1 kb windows",
    "deseq2-windows": "DESeq2, 1 kb windows",
    "edger-spikein-windows": "edgeR QL, 1 kb windows, spike-in scale",
    "edger-known-domains": "edgeR QL on the true domains' bounds (no peer)",
    "chromhmm-concat": "ChromHMM, 4 states, A and B as marks",
    "macs2-bdgdiff": "macs2 bdgdiff (defaults)",
    "macs2-bdgdiff-broad": "macs2 bdgdiff -l 1000 -g 500",
}
ORDER = list(LABELS)
# Jobs whose time adds that of the jobs they read.
PARTS = {"macs2-bdgdiff": ["macs2-callpeak", "macs2-bdgdiff"],
         "macs2-bdgdiff-broad": ["macs2-callpeak", "macs2-bdgdiff-broad"]}


class Dataset:
    def __init__(self, folder):
        self.folder = folder
        self.sizes = {r[0]: int(r[1]) for r in base.table_rows(os.path.join(folder, "genome.sizes"), 2)}
        rows = base.intervals_of(os.path.join(folder, "differential.bed"), 11)
        # (chrom, start, end, name, class, direction, strength, fold_A, fold_B, log2_depth, log2_spikein)
        self.domains = rows
        self.differing = {}
        for row in sorted((r for r in rows if r[4] != "shared"), key=lambda r: (r[0], r[1])):
            self.differing.setdefault(row[0], []).append(row)
        self.cover = {}
        for kind in ("gained", "lost", "changed+", "changed-", "shared",
                     "gained weak", "gained strong", "lost weak", "lost strong"):
            self.cover[kind] = covers([r for r in rows if self.kind_of(r) == kind.split()[0]
                                       and (" " not in kind or r[6] == kind.split()[1])])
        self.times = {}
        times = os.path.join(folder, "callers", "times.tsv")
        if os.path.exists(times):
            for row in base.table_rows(times, 6)[1:]:
                self.times[row[0]] = {"wall_s": float(row[1]), "user_s": float(row[2]),
                                      "sys_s": float(row[3]), "max_rss_mb": int(row[4]) / 1024,
                                      "status": int(row[5])}

    @staticmethod
    def kind_of(row):
        return f"changed{row[5]}" if row[4] == "changed" else row[4]

    def positive(self, direction):
        """The covers of the domains a call of `direction` finds: true, neutral."""
        return (self.cover["gained" if direction == "+" else "lost"], self.cover[f"changed{direction}"])


class Calls:
    def __init__(self, rows, levels=None, signals=None):
        self.rows = rows              # [(chrom, start, end, direction, score)]
        self.levels = levels or {}    # reported FDR -> [(chrom, start, end, direction)]
        self.signals = signals        # each row's log2 fold change (B over A), where reported


def on_genome(rows, dataset):
    return [r for r in rows if r[0] in dataset.sizes]


def read_bdgdiff(directory, dataset):
    rows = []
    for part, direction in (("cond2", "+"), ("cond1", "-")):
        path = base.first(os.path.join(directory, f"diff_*_{part}.bed"))
        if path is None:
            raise Unreadable(f"{directory}: no diff_*_{part}.bed")
        rows += [(c, s, e, direction, float(r[0])) for c, s, e, *r in
                 (row[:3] + row[4:5] for row in base.intervals_of(path, 5))]
    return Calls(on_genome(rows, dataset))


def read_region_file(path, dataset):
    """broadPeak rows as (chrom, start, end, strand, pValue, signalValue)."""
    return on_genome([(c, s, e, r[2], float(r[4]), float(r[3])) for c, s, e, *r in base.intervals_of(path, 9)],
                     dataset)


def read_windows(directory, dataset):
    calls = os.path.join(directory, "regions-0.05.bed")
    if not os.path.exists(calls):
        raise Unreadable(f"{calls} is missing")
    levels = {}
    for level in LEVELS:
        path = os.path.join(directory, f"regions-{level:.2f}.bed")
        if os.path.exists(path):
            levels[level] = [r[:4] for r in read_region_file(path, dataset)]
    rows = read_region_file(calls, dataset)
    return Calls([r[:5] for r in rows], levels, np.array([r[5] for r in rows]))


def differential_states(emissions):
    """State number -> '+' or '-' by the emissions of A and B."""
    found = {}
    for state, a, b in emissions:
        if b >= EMISSION_RATIO * a and b - a >= EMISSION_GAP - TOLERANCE:
            found[state] = "+"
        elif a >= EMISSION_RATIO * b and a - b >= EMISSION_GAP - TOLERANCE:
            found[state] = "-"
    return found


def read_chromhmm(directory, dataset):
    model = os.path.join(directory, "model")
    path = base.first(os.path.join(model, "emissions_*.txt"))
    segments = base.first(os.path.join(model, "*_segments.bed"))
    if path is None or segments is None:
        raise Unreadable(f"{model}: no emissions_*.txt or *_segments.bed")
    table = base.table_rows(path, 3)
    header = table[0]
    a, b = header.index("A"), header.index("B")
    states = differential_states([(int(r[0]), float(r[a]), float(r[b])) for r in table[1:]])
    count = len(table) - 1
    posteriors = {}
    for chrom, length in dataset.sizes.items():
        bins = np.zeros((-(-length // BIN), 2))
        found = base.first(os.path.join(model, "POSTERIOR", f"*_{count}_{chrom}_posterior.txt"))
        if found:
            values = base.numbers_of(found, skip=2, columns=count)
            for state, direction in states.items():
                bins[: len(values), 0 if direction == "+" else 1] += values[:, state - 1]
        posteriors[chrom] = bins
    merged = []
    for chrom, start, end, label in base.intervals_of(segments, 4):
        direction = states.get(int(label.lstrip("E")))
        if direction is None or chrom not in dataset.sizes:
            continue
        if merged and merged[-1][0] == chrom and merged[-1][2] == start and merged[-1][3] == direction:
            merged[-1][2] = end
        else:
            merged.append([chrom, start, end, direction])
    rows = []
    for chrom, start, end, direction in merged:
        bins = posteriors[chrom][start // BIN: -(-end // BIN), 0 if direction == "+" else 1]
        rows.append((chrom, start, end, direction, float(bins.mean()) if bins.size else math.nan))
    return Calls(rows)


def read_ours(directory, dataset):
    path = base.first(os.path.join(directory, "results", f"{CONTRAST}.differential.broadPeak.gz"),
                      os.path.join(directory, "results", f"{CONTRAST}.differential.broadPeak"))
    if path is None:
        raise Unreadable(f"{directory}/results: no {CONTRAST}.differential.broadPeak(.gz)")
    rows = [(c, s, e, r[2], float(r[4]), float(r[5]), float(r[3])) for c, s, e, *r in base.intervals_of(path, 9)]
    rows = on_genome(rows, dataset)
    levels = {level: [r[:4] for r in rows if 10 ** -r[5] <= level] for level in LEVELS}
    return Calls([r[:5] for r in rows], levels, np.array([r[6] for r in rows]))


READERS = {"macs2-bdgdiff": read_bdgdiff, "macs2-bdgdiff-broad": read_bdgdiff,
           "edger-windows": read_windows, "deseq2-windows": read_windows, "edger-spikein-windows": read_windows,
           "edger-known-domains": read_windows,
           "chromhmm-concat": read_chromhmm, "ours-differential": read_ours}


def callers_of(dataset):
    found = {}
    for name, reader in READERS.items():
        directory = os.path.join(dataset.folder, "callers", name)
        if not os.path.isdir(directory):
            continue
        try:
            found[name] = reader(directory, dataset)
        except Unreadable as error:
            print(f"evaluate.py: {name} of {dataset.folder} left out: {error}", file=sys.stderr)
    return found


# --- measures ----------------------------------------------------------------

def overlap(calls, cover):
    """bp of the union of `calls` (chrom, start, end, ...) inside `cover`."""
    total = 0
    for chrom, called in covers(calls).items():
        target = cover.get(chrom)
        if target is not None:
            total += int(called.within(target.starts, target.ends).sum())
    return total


def called_bp(calls):
    return sum(c.bp for c in covers(calls).values())


def per_call(rows, dataset):
    """For each call: its bp, its true bp and its neutral bp."""
    length, true, neutral = (np.zeros(len(rows)) for _ in range(3))
    for k, (chrom, start, end, direction, *_) in enumerate(rows):
        positive, changed = dataset.positive(direction)
        length[k] = end - start
        true[k] = positive.get(chrom, EMPTY).within(np.array([start]), np.array([end]))[0]
        neutral[k] = changed.get(chrom, EMPTY).within(np.array([start]), np.array([end]))[0]
    return length, true, neutral


def average_precision(scores, length, true, neutral, positives):
    """Area under the bp precision-recall curve of calls ranked by score, tied
    scores taken as one step."""
    if positives == 0 or len(scores) == 0:
        return None
    scores = np.where(np.isnan(scores), -np.inf, scores)
    order = np.argsort(-scores, kind="stable")
    scores, length, true, neutral = scores[order], length[order], true[order], neutral[order]
    last = np.flatnonzero(np.append(scores[1:] != scores[:-1], True))
    cumulative_true = np.cumsum(true)[last]
    judged = (np.cumsum(length) - np.cumsum(neutral))[last]
    precision = np.divide(cumulative_true, judged, out=np.zeros_like(judged), where=judged > 0)
    recall = cumulative_true / positives
    gains = np.diff(np.concatenate([[0.0], recall]))
    return float((gains * precision).sum())


def fold_changes(rows, signals, dataset):
    """The reported log2 fold change of each call that lies mostly (at least half
    of its bp) in one gained, lost or changed domain of its direction, against
    that domain's log2 ratio by depth and by spike-in: bp-weighted bias and mean
    absolute error."""
    if signals is None:
        return None
    weights, depth, spikein = [], [], []
    for (chrom, start, end, direction, *_), signal in zip(rows, signals):
        domains = dataset.differing.get(chrom, [])
        k = np.searchsorted([d[1] for d in domains], (start + end) / 2, side="right") - 1
        if k < 0:
            continue
        domain = domains[k]
        inside = min(end, domain[2]) - max(start, domain[1])
        if domain[5] != direction or inside < (end - start) / 2:
            continue
        weights.append(end - start)
        depth.append(signal - float(domain[9]))
        spikein.append(signal - float(domain[10]))
    if not weights:
        return {"calls": 0}
    w = np.array(weights, dtype=float)
    depth, spikein = np.array(depth), np.array(spikein)
    return {"calls": len(weights), "bias_depth": float((w * depth).sum() / w.sum()),
            "mae_depth": float((w * np.abs(depth)).sum() / w.sum()),
            "bias_spikein": float((w * spikein).sum() / w.sum()),
            "mae_spikein": float((w * np.abs(spikein)).sum() / w.sum())}


def realised(regions, dataset):
    """Regions at one reported level: their count, the share false and the
    share of their bp outside domains of their direction."""
    if not regions:
        return {"regions": 0, "false_share": None, "false_bp_share": None}
    length, true, neutral = per_call(regions, dataset)
    inside = true + neutral
    return {"regions": len(regions), "false_share": float((inside < length / 2).mean()),
            "false_bp_share": float(1 - inside.sum() / length.sum())}


def measure(dataset, calls, name):
    rows = calls.rows
    by = {d: [r for r in rows if r[3] == d] for d in "+-"}
    gained, lost = dataset.cover["gained"], dataset.cover["lost"]
    positives = sum(c.bp for c in gained.values()) + sum(c.bp for c in lost.values())
    true = overlap(by["+"], gained) + overlap(by["-"], lost)
    neutral = overlap(by["+"], dataset.cover["changed+"]) + overlap(by["-"], dataset.cover["changed-"])
    called = called_bp(by["+"]) + called_bp(by["-"])
    judged = called - neutral
    precision = true / judged if judged else None
    recall = true / positives if positives else None
    f1 = (2 * precision * recall / (precision + recall)
          if precision is not None and recall is not None and precision + recall > 0 else None)
    length, true_each, neutral_each = per_call(rows, dataset)
    scores = np.array([r[4] for r in rows], dtype=float)
    figures = {"calls": len(rows), "called_bp": called, "true_bp": true, "neutral_bp": neutral,
               "precision": precision, "recall": recall, "f1": f1,
               "pr_auc": average_precision(scores, length, true_each, neutral_each, positives),
               "wrong_direction_bp": overlap(by["+"], lost) + overlap(by["-"], gained)}

    def share(cover_called, kind):
        total = sum(c.bp for c in dataset.cover[kind].values())
        return cover_called / total if total else None

    recall_by = {
        "gained": share(overlap(by["+"], gained), "gained"),
        "lost": share(overlap(by["-"], lost), "lost"),
        "changed": None,
        "shared (false)": share(overlap(rows, dataset.cover["shared"]), "shared"),
    }
    changed_bp = sum(c.bp for k in ("changed+", "changed-") for c in dataset.cover[k].values())
    if changed_bp:
        recall_by["changed"] = neutral / changed_bp
    for strength in ("weak", "strong"):
        both = (sum(c.bp for c in dataset.cover[f"gained {strength}"].values())
                + sum(c.bp for c in dataset.cover[f"lost {strength}"].values()))
        found = (overlap(by["+"], dataset.cover[f"gained {strength}"])
                 + overlap(by["-"], dataset.cover[f"lost {strength}"]))
        recall_by[f"gained+lost {strength}"] = found / both if both else None
    figures["recall_bp_by"] = recall_by

    domains = {}
    call_cover = {d: covers(by[d]) for d in "+-"}
    any_cover = covers(rows)
    for row in dataset.domains:
        chrom, start, end = row[:3]
        kind = row[4]
        use = any_cover if kind == "shared" else call_cover[row[5]]
        cover = use.get(chrom, EMPTY)
        hit = cover.within(np.array([start]), np.array([end]))[0] >= (end - start) / 2
        tally = domains.setdefault(kind, [0, 0])
        tally[0] += int(hit)
        tally[1] += 1
    figures["domains_recalled"] = {k: v[0] / v[1] for k, v in domains.items()}
    figures["fold_change"] = fold_changes(rows, calls.signals, dataset)
    figures["realised_fdr"] = {f"{level:.2f}": realised(calls.levels[level], dataset)
                               for level in LEVELS if level in calls.levels}
    parts = [dataset.times.get(p) for p in PARTS.get(name, [name])]
    if all(parts):
        figures["time"] = {"wall_s": sum(p["wall_s"] for p in parts), "user_s": sum(p["user_s"] for p in parts),
                           "max_rss_mb": max(p["max_rss_mb"] for p in parts),
                           "status": max(p["status"] for p in parts)}
    else:
        figures["time"] = None
    return figures


# --- report ------------------------------------------------------------------

def report(per_dataset, names):
    fmt, spread, mean = base.fmt, base.spread, base.mean

    def over(name, *keys):
        values = []
        for figures in per_dataset:
            value = figures.get(name)
            for key in keys:
                value = value.get(key) if isinstance(value, dict) else None
            values.append(value)
        return values

    lines = []
    n = len(per_dataset)
    note = f" Mean over {n} simulated pairs (range in brackets)." if n > 1 else ""

    def table(title, header, rows, text=""):
        lines.extend([f"#### {title}", ""])
        if text:
            lines.extend([text, ""])
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "---|" * len(header))
        lines.extend("| " + " | ".join(row) + " |" for row in rows)
        lines.append("")

    def megabytes(values):
        value = mean(values)
        return fmt(value / 1e6, 2) if value is not None else "–"

    table("Gained and lost: base pairs and ranking",
          ["caller", "calls", "called Mb", "precision", "recall", "F1", "PR-AUC", "wall s", "peak MB"],
          [[LABELS.get(c, c), fmt(mean(over(c, "calls")), 0), megabytes(over(c, "called_bp")),
            spread(over(c, "precision")), spread(over(c, "recall")), spread(over(c, "f1")),
            spread(over(c, "pr_auc")), spread(over(c, "time", "wall_s"), 0),
            fmt(mean(over(c, "time", "max_rss_mb")), 0)] for c in names],
          "A called bp is true in a gained domain called + or a lost one called -; bp in a changed domain "
          "called in its direction count neither way. PR-AUC: average precision of the calls ranked by "
          "score, the curve ending at the caller's recall. Time: the whole job from the BAMs." + note)
    classes = ["gained", "lost", "changed", "gained+lost weak", "gained+lost strong", "shared (false)"]
    table("Recall per class (bp)", ["caller"] + classes + ["wrong direction (Mb)"],
          [[LABELS.get(c, c)] + [spread(over(c, "recall_bp_by", k)) for k in classes]
           + [megabytes(over(c, "wrong_direction_bp"))] for c in names],
          "Share of each class's bp called in its direction (shared: called either way, all false).")
    kinds = ["gained", "lost", "changed", "shared"]
    table("Domains recalled", ["caller"] + kinds,
          [[LABELS.get(c, c)] + [fmt(mean(over(c, "domains_recalled", k))) for k in kinds] for c in names],
          "Share of the domains of each class with at least half of their bp called in their direction "
          "(shared: in either).")
    rows = []
    for c in names:
        if not any(over(c, "realised_fdr")):
            continue
        row = [LABELS.get(c, c)]
        for level in LEVELS:
            key = f"{level:.2f}"
            row += [fmt(mean(over(c, "realised_fdr", key, "regions")), 0),
                    spread(over(c, "realised_fdr", key, "false_share")),
                    fmt(mean(over(c, "realised_fdr", key, "false_bp_share")))]
        rows.append(row)
    if rows:
        table("Realised FDR at the reported level",
              ["caller"] + [f"{h} at {level:.0%}" for level in LEVELS for h in ("regions", "false", "false bp")],
              rows,
              "Among the regions a caller reports at an FDR of 1, 5 and 10 %: their number, the share false "
              "(less than half of their bp in a gained, lost or changed domain of their direction) and the "
              "share of their bp outside such domains.")
    rows = [[LABELS.get(c, c), fmt(mean(over(c, "fold_change", "calls")), 0)]
            + [spread(over(c, "fold_change", k), 2) for k in ("bias_depth", "mae_depth", "bias_spikein", "mae_spikein")]
            for c in names if any(over(c, "fold_change"))]
    if rows:
        table("Log2 fold change of the true calls",
              ["caller", "calls", "bias, by depth", "mean abs. error, by depth", "bias, by spike-in",
               "mean abs. error, by spike-in"], rows,
              "The signalValue (log2 of B over A) of each call lying mostly in one gained, lost or changed "
              "domain of its direction, against that domain's log2 ratio scaled by depth (the classes) "
              "and by spike-in (B's global factor included); bp-weighted.")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdirs", nargs="+", metavar="OUTDIR")
    parser.add_argument("--markdown", help="write the tables here instead of standard output")
    parser.add_argument("--json", help="write every figure here")
    arguments = parser.parse_args()
    per_dataset, names = [], []
    for folder in arguments.outdirs:
        try:
            dataset = Dataset(folder)
        except (OSError, Unreadable) as error:
            sys.exit(f"evaluate.py: {folder}: {error}")
        figures = {name: measure(dataset, calls, name) for name, calls in callers_of(dataset).items()}
        per_dataset.append(figures)
        names.extend(n for n in figures if n not in names)
    names.sort(key=lambda n: (ORDER.index(n) if n in ORDER else len(ORDER), n))
    if not names:
        sys.exit("evaluate.py: no caller's results under " + ", ".join(
            os.path.join(f, "callers") for f in arguments.outdirs))
    text = report(per_dataset, names)
    if arguments.markdown:
        with open(arguments.markdown, "w") as out:
            out.write(text + "\n")
    else:
        print(text)
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump({"outdirs": arguments.outdirs, "figures": per_dataset}, out, indent=1)
            out.write("\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures each caller's calls against the known truth of simulated genomes.

    bench/truth/evaluate.py OUTDIR [OUTDIR ...] [--markdown FILE] [--json FILE]

Each OUTDIR is a folder of bench/truth/simulate.py (truth.bed, genome.sizes,
cnv.bed, artefacts.bed) with the callers' folders that bench/truth/run-callers.sh
wrote under OUTDIR/callers/:

- ours-<mode>-<sample> (and ours-domain...-<sample>): the workflow's results/<sample>.regions.broadPeak(.gz)
  (scores: the BED score, the mean probability x 1000; the pValue -log10(1 - P)
  where the run gave one; the region P of runs/<chrom>.regions.tsv) and the
  per-bin probabilities of runs/<chrom>.result (bins not listed: below 0.01,
  counted as 0.005; a run in bins of 1 kb gives each of its five 200 bp bins
  its probability, the bin size read from the run's config.yaml);
- macs2-<sample>: <sample>_peaks.broadPeak (score: the q-value column);
- chromhmm-<sample>: the segments of the state of higher emission
  (model/emissions_2.txt, model/*_segments.bed) and that state's posterior per
  bin (model/POSTERIOR/); a call's score is the mean posterior of its bins.

Figures: base-pair precision, recall and F1; bp recall by strength and width;
domains recalled (at least half of their bp called) and the calls that overlap
each; reliability of bin posteriors and of region scores in ten equal-width
classes with the expected calibration error (ECE: the weighted mean of
|mean score - share truly foreground| over the classes); ROC AUC of each score
for telling true calls (at least half of their bp in domains) from false ones;
the share of false-positive bp in CNV gains and artefact blocks; the spread of
each region score (its 10th, 50th and 90th percentile over the calls, and the
share of calls at its largest value); time and peak memory from
callers/times.tsv. Classes without a domain in any genome are left out of the
tables. With several OUTDIRs a figure is the mean over
them (the headline table also gives the range); reliability tables pool the
bins and regions of all of them. Markdown to standard output (or --markdown),
every figure per OUTDIR and pooled in --json.
"""
import argparse
import glob
import gzip
import json
import math
import os
import sys

import numpy as np

BIN = 200
# The default genome's domains are at most 300 kb wide; Mb-wide ones
# (simulate.py --domain-widths) have a class of their own.
WIDTH_CLASSES = [("1-10 kb", 0, 10_000), ("10-100 kb", 10_000, 100_000), ("100-300 kb", 100_000, 300_001),
                 ("0.3-3 Mb", 300_001, 10**12)]
STRENGTHS = ["weak", "strong", "sharp"]   # sharp: simulate.py --sharp-share
UNLISTED = 0.005   # our result files list bins above 0.01 only
LABELS = {
    "ours-posterior-alone": "ours, posterior", "ours-posterior-control": "ours, posterior, control",
    "ours-sampled-alone": "ours, sampled", "ours-sampled-control": "ours, sampled, control",
    "ours-domain-alone": "ours, domain (1 kb bins)", "ours-domain-control": "ours, domain (1 kb bins), control",
    "ours-domain-sampled-alone": "ours, domain (1 kb), sampled",
    "ours-domain-sampled-control": "ours, domain (1 kb), sampled, control",
    "ours-domain200-alone": "ours, domain (200 bp bins)", "ours-domain200-control": "ours, domain (200 bp bins), control",
    "macs2-alone": "macs2 --broad", "macs2-control": "macs2 --broad -c",
    "chromhmm-alone": "ChromHMM 2 states", "chromhmm-control": "ChromHMM 2 states, control",
}
ORDER = list(LABELS)


class Unreadable(Exception):
    pass


# --- intervals: per chromosome, sorted arrays of starts and ends -------------

def merged(starts, ends):
    """The union of intervals as sorted, disjoint, non-touching intervals."""
    if len(starts) == 0:
        return np.zeros(0, np.int64), np.zeros(0, np.int64)
    order = np.argsort(starts, kind="stable")
    starts, ends = np.asarray(starts, np.int64)[order], np.asarray(ends, np.int64)[order]
    reach = np.maximum.accumulate(ends)
    new = np.ones(len(starts), dtype=bool)
    new[1:] = starts[1:] > reach[:-1]
    index = np.flatnonzero(new)
    return starts[index], np.maximum.reduceat(ends, index)


class Cover:
    """A union of intervals of one chromosome; tells how many of its bp lie
    in any [s, e)."""

    def __init__(self, starts, ends):
        self.starts, self.ends = merged(starts, ends)
        self.before = np.concatenate([[0], np.cumsum(self.ends - self.starts)])

    def below(self, x):
        """bp of the union in [0, x), for an array x."""
        x = np.asarray(x, np.int64)
        if len(self.starts) == 0:
            return np.zeros_like(x)
        i = np.searchsorted(self.starts, x, side="right")
        past = np.where(i > 0, np.maximum(self.ends[np.maximum(i - 1, 0)] - x, 0), 0)
        return self.before[i] - past

    def within(self, starts, ends):
        return self.below(ends) - self.below(starts)

    @property
    def bp(self):
        return int(self.before[-1])


def covers(rows):
    """chrom -> Cover of the rows' (chrom, start, end)."""
    by = {}
    for chrom, start, end, *_ in rows:
        by.setdefault(chrom, ([], []))
        by[chrom][0].append(start)
        by[chrom][1].append(end)
    return {chrom: Cover(np.array(s), np.array(e)) for chrom, (s, e) in by.items()}


EMPTY = Cover(np.zeros(0, np.int64), np.zeros(0, np.int64))


# --- files -------------------------------------------------------------------

def text_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data.decode()


def table_rows(path, columns):
    """The first `columns` fields of each line but comments and track lines."""
    rows = []
    for number, line in enumerate(text_of(path).splitlines(), 1):
        if not line.strip() or line.startswith(("#", "track", "browser")):
            continue
        fields = line.split("\t")
        if len(fields) < columns:
            raise Unreadable(f"{path} line {number}: {len(fields)} fields, expected at least {columns}")
        rows.append(fields[:columns])
    return rows


def intervals_of(path, columns=3):
    rows = table_rows(path, columns)
    try:
        return [(r[0], int(r[1]), int(r[2]), *r[3:]) for r in rows]
    except ValueError as error:
        raise Unreadable(f"{path}: {error}") from None


def numbers_of(path, skip=0, columns=None):
    """A whitespace-separated numeric table, fast: one float array, reshaped."""
    lines = text_of(path).split("\n", skip)
    body = lines[skip] if len(lines) > skip else ""
    values = np.array(body.split(), dtype=float)
    if columns:
        if values.size % columns:
            raise Unreadable(f"{path}: {values.size} numbers is no whole number of rows of {columns}")
        values = values.reshape(-1, columns)
    return values


def first(*patterns):
    for pattern in patterns:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


class Dataset:
    def __init__(self, folder):
        self.folder = folder
        self.sizes = {r[0]: int(r[1]) for r in table_rows(os.path.join(folder, "genome.sizes"), 2)}
        # (chrom, start, end, strength, name)
        self.truth = [(c, s, e, strength, name) for c, s, e, name, strength in
                      intervals_of(os.path.join(folder, "truth.bed"), 5)]
        self.truth_cover = covers(self.truth)
        self.cnv = covers(self.optional("cnv.bed"))
        self.artefacts = covers(self.optional("artefacts.bed"))
        self.times = {}
        times = os.path.join(folder, "callers", "times.tsv")
        if os.path.exists(times):
            for row in table_rows(times, 6)[1:]:
                self.times[row[0]] = {"wall_s": float(row[1]), "user_s": float(row[2]),
                                      "sys_s": float(row[3]), "max_rss_mb": int(row[4]) / 1024,
                                      "status": int(row[5])}

    def optional(self, name):
        path = os.path.join(self.folder, name)
        return intervals_of(path) if os.path.exists(path) else []

    def bin_truth(self, chrom):
        """Share of each bin of `chrom` that lies in domains."""
        length = self.sizes[chrom]
        edges = np.minimum(np.arange(-(-length // BIN) + 1, dtype=np.int64) * BIN, length)
        cover = self.truth_cover.get(chrom, EMPTY)
        return cover.within(edges[:-1], edges[1:]) / np.diff(edges)


# --- the callers' files ------------------------------------------------------

class Calls:
    """One caller's calls on one dataset: intervals with named scores, and
    optionally per-chromosome bin posteriors."""

    def __init__(self, intervals, scores, posteriors=None):
        self.intervals = intervals            # [(chrom, start, end)]
        self.scores = scores                  # name -> np.array, one per interval
        self.posteriors = posteriors or {}    # chrom -> np.array per bin
        self.calibrated = [n for n in scores if n in ("region P", "score / 1000", "mean posterior")]


def run_bin_size(directory):
    """The bin size of a workflow run: its config.yaml's bin_size (200 where
    it has none); the result files' bins are of that size."""
    path = os.path.join(directory, "config.yaml")
    if os.path.exists(path):
        for line in text_of(path).splitlines():
            if line.startswith("bin_size:"):
                return int(line.split(":", 1)[1])
    return BIN


def read_ours(directory, dataset, sample):
    results = os.path.join(directory, "results")
    size = run_bin_size(directory)
    if size % BIN:
        raise Unreadable(f"{directory}: bin size {size} is not a multiple of {BIN}")
    peaks = first(os.path.join(results, f"{sample}.regions.broadPeak.gz"),
                  os.path.join(results, f"{sample}.regions.broadPeak"))
    if peaks is None:
        raise Unreadable(f"{results}: no {sample}.regions.broadPeak(.gz)")
    rows = intervals_of(peaks, 9)
    intervals = [r[:3] for r in rows]
    scores = {"score / 1000": np.array([float(r[4]) for r in rows]) / 1000}
    pvalues = np.array([float(r[7]) for r in rows])
    if len(pvalues) and (pvalues != -1).any():
        scores["pValue"] = pvalues
    runs = os.path.join(results, sample, "runs")
    probability = {}
    for chrom in dataset.sizes:
        path = os.path.join(runs, f"{chrom}.regions.tsv")
        if os.path.exists(path):
            for r in table_rows(path, 7):
                probability[(r[0], int(r[1]))] = float(r[6])
    if probability:
        scores["region P"] = np.array([probability.get((c, s), math.nan) for c, s, _ in intervals])
    posteriors = {}
    for chrom, length in dataset.sizes.items():
        path = os.path.join(runs, f"{chrom}.result")
        # A run's bin of several 200 bp bins gives each of them its probability.
        run_bins = np.full(-(-length // size), UNLISTED)
        if os.path.exists(path):
            table = numbers_of(path, columns=4)
            if len(table):
                run_bins[table[:, 0].astype(np.int64)] = table[:, 2]
        posteriors[chrom] = np.repeat(run_bins, size // BIN)[: -(-length // BIN)]
    return Calls(intervals, scores, posteriors)


def read_macs2(directory, dataset, sample):
    peaks = os.path.join(directory, f"{sample}_peaks.broadPeak")
    if not os.path.exists(peaks):
        raise Unreadable(f"{peaks} is missing")
    rows = intervals_of(peaks, 9)
    return Calls([r[:3] for r in rows], {"qValue": np.array([float(r[8]) for r in rows])})


def read_chromhmm(directory, dataset, sample):
    model = os.path.join(directory, "model")
    emissions = os.path.join(model, "emissions_2.txt")
    segments = first(os.path.join(model, "*_2_segments.bed"))
    if not os.path.exists(emissions) or segments is None:
        raise Unreadable(f"{model}: no emissions_2.txt or *_2_segments.bed")
    states = table_rows(emissions, 2)[1:]
    foreground = max(states, key=lambda r: float(r[1]))[0]
    posteriors = {}
    for chrom, length in dataset.sizes.items():
        path = first(os.path.join(model, "POSTERIOR", f"*_2_{chrom}_posterior.txt"))
        bins = np.zeros(-(-length // BIN))
        if path:
            table = numbers_of(path, skip=2, columns=len(states))
            bins[: len(table)] = table[:, int(foreground) - 1]
        posteriors[chrom] = bins
    intervals = [r[:3] for r in intervals_of(segments, 4) if r[3] == f"E{foreground}"]
    means = []
    for chrom, start, end in intervals:
        bins = posteriors[chrom][start // BIN: -(-end // BIN)]
        means.append(float(bins.mean()) if bins.size else math.nan)
    return Calls(intervals, {"mean posterior": np.array(means)}, posteriors)


READERS = {"ours": read_ours, "macs2": read_macs2, "chromhmm": read_chromhmm}


def callers_of(dataset):
    found = {}
    base = os.path.join(dataset.folder, "callers")
    for name in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        kind, sample = name.split("-")[0], name.split("-")[-1]
        if kind in READERS and os.path.isdir(os.path.join(base, name)):
            try:
                found[name] = READERS[kind](os.path.join(base, name), dataset, sample)
            except Unreadable as error:
                print(f"evaluate.py: {name} of {dataset.folder} left out: {error}", file=sys.stderr)
    return found


# --- measures ----------------------------------------------------------------

def auc(scores, labels):
    """ROC AUC by ranks (ties share their mean rank); None without both kinds."""
    keep = ~np.isnan(scores)
    scores, labels = scores[keep], labels[keep]
    positives, negatives = int(labels.sum()), int((~labels).sum())
    if positives == 0 or negatives == 0:
        return None
    order = np.argsort(scores, kind="stable")
    ranks = np.empty(len(scores))
    sorted_scores = scores[order]
    _, first_index, counts = np.unique(sorted_scores, return_index=True, return_counts=True)
    mean_ranks = first_index + (counts + 1) / 2
    ranks[order] = np.repeat(mean_ranks, counts)
    return float((ranks[labels].sum() - positives * (positives + 1) / 2) / (positives * negatives))


def reliability(predicted, observed, weights):
    """Ten classes of width 0.1 (1 in the last): weight, mean prediction and
    mean truth per class (weighted), and the ECE."""
    classes = np.minimum((predicted * 10).astype(int), 9)
    weight = np.bincount(classes, weights, 10)
    mean_p = np.bincount(classes, weights * predicted, 10)
    mean_t = np.bincount(classes, weights * observed, 10)
    return {"weight": weight.tolist(), "predicted": mean_p.tolist(), "observed": mean_t.tolist()}


def ece(table):
    weight, p, t = (np.array(table[k]) for k in ("weight", "predicted", "observed"))
    total = weight.sum()
    return float(np.abs(p - t).sum() / total) if total else None


def add_tables(a, b):
    return {k: (np.array(a[k]) + np.array(b[k])).tolist() for k in a}


def measure(dataset, calls, name):
    figures = {}
    call_cover = covers(calls.intervals)
    called = sum(c.bp for c in call_cover.values())
    truth_bp = sum(c.bp for c in dataset.truth_cover.values())
    true_called = sum(cover.within(dataset.truth_cover[chrom].starts, dataset.truth_cover[chrom].ends).sum()
                      for chrom, cover in call_cover.items() if chrom in dataset.truth_cover)
    precision = true_called / called if called else None
    recall = true_called / truth_bp if truth_bp else None
    f1 = (2 * precision * recall / (precision + recall)
          if precision and recall else 0.0 if precision is not None else None)
    figures.update(calls=len(calls.intervals), called_bp=called, precision=precision, recall=recall, f1=f1)

    # Domains: bp called in each, and the calls that overlap each.
    by_chrom = {}
    for chrom, start, end in calls.intervals:
        by_chrom.setdefault(chrom, ([], []))
        by_chrom[chrom][0].append(start)
        by_chrom[chrom][1].append(end)
    sorted_calls = {c: (np.sort(np.array(s)), np.sort(np.array(e))) for c, (s, e) in by_chrom.items()}
    domains = []
    for chrom, start, end, strength, _ in dataset.truth:
        got = int(call_cover[chrom].within(start, end)) if chrom in call_cover else 0
        starts, ends = sorted_calls.get(chrom, (np.zeros(0), np.zeros(0)))
        overlapping = int(np.searchsorted(starts, end, "left") - np.searchsorted(ends, start, "right"))
        domains.append((strength, end - start, got, overlapping))
    groups = {strength: lambda d, strength=strength: d[0] == strength for strength in STRENGTHS}
    for label, low, high in WIDTH_CLASSES:
        groups[label] = lambda d, low=low, high=high: low <= d[1] < high
    figures["recall_bp_by"] = {}
    figures["recalled_by"] = {}
    figures["calls_per_recalled_by"] = {}
    for label, test in groups.items():
        members = [d for d in domains if test(d)]
        width = sum(d[1] for d in members)
        figures["recall_bp_by"][label] = sum(d[2] for d in members) / width if width else None
        figures["recalled_by"][label] = (sum(2 * d[2] >= d[1] for d in members) / len(members)
                                         if members else None)
        recalled_here = [d[3] for d in members if 2 * d[2] >= d[1]]
        figures["calls_per_recalled_by"][label] = float(np.mean(recalled_here)) if recalled_here else None
    recalled = [d for d in domains if 2 * d[2] >= d[1]]
    figures["domains"] = len(domains)
    figures["domains_recalled"] = len(recalled) / len(domains) if domains else None
    figures["calls_per_recalled_domain"] = (float(np.mean([d[3] for d in recalled])) if recalled else None)
    figures["calls_per_recalled_domain_median"] = (float(np.median([d[3] for d in recalled]))
                                                   if recalled else None)

    # Calls: true when at least half of their bp lie in domains.
    if calls.intervals:
        inside = np.array([int(dataset.truth_cover[c].within(s, e)) if c in dataset.truth_cover else 0
                           for c, s, e in calls.intervals])
        width = np.array([e - s for _, s, e in calls.intervals])
        labels = 2 * inside >= width
    else:
        inside = width = np.zeros(0)
        labels = np.zeros(0, dtype=bool)
    figures["true_calls"] = int(labels.sum())
    figures["score_spread"] = {}
    for score, values in calls.scores.items():
        present = values[~np.isnan(values)]
        if present.size:
            p10, p50, p90 = np.percentile(present, [10, 50, 90])
            top = present.max()
            figures["score_spread"][score] = {"p10": float(p10), "p50": float(p50), "p90": float(p90),
                                              "max": float(top), "at_max": float((present == top).mean())}
    figures["auc"] = {score: auc(values, labels) for score, values in calls.scores.items()}
    figures["region_reliability"] = {}
    for score in calls.calibrated:
        values = calls.scores[score]
        keep = ~np.isnan(values)
        # A score that is the same for every call (the region P of a sampled
        # run of one path) sorts nothing into classes.
        if keep.any() and values[keep].min() < values[keep].max():
            figures["region_reliability"][score] = reliability(
                np.clip(values[keep], 0, 1), inside[keep] / width[keep], width[keep].astype(float))

    # False positives: called bp outside the domains, and where they lie.
    false_bp = called - true_called
    in_cnv = in_artefact = 0
    for chrom, cover in call_cover.items():
        truth = dataset.truth_cover.get(chrom, EMPTY)
        for blocks, add in ((dataset.cnv.get(chrom), "cnv"), (dataset.artefacts.get(chrom), "artefact")):
            if blocks is None:
                continue
            # Called bp in the blocks, less those that are also in domains.
            both = cover.within(blocks.starts, blocks.ends).sum()
            truth_in = sum(int(cover.within(s, e)) for s, e in intersections(blocks, truth))
            if add == "cnv":
                in_cnv += both - truth_in
            else:
                in_artefact += both - truth_in
    figures["false_bp"] = int(false_bp)
    figures["false_bp_in_cnv"] = in_cnv / false_bp if false_bp else None
    figures["false_bp_in_artefacts"] = in_artefact / false_bp if false_bp else None

    if calls.posteriors:
        table = None
        for chrom, bins in calls.posteriors.items():
            part = reliability(np.clip(bins, 0, 1), dataset.bin_truth(chrom), np.ones(bins.size))
            table = part if table is None else add_tables(table, part)
        figures["bin_reliability"] = table
        figures["bin_ece"] = ece(table)
    figures["region_ece"] = {score: ece(t) for score, t in figures["region_reliability"].items()}
    figures["time"] = dataset.times.get(name)
    return figures


def intersections(a, b):
    """The pairwise intersections of two Covers, as (start, end) pairs."""
    out = []
    i = j = 0
    while i < len(a.starts) and j < len(b.starts):
        s, e = max(a.starts[i], b.starts[j]), min(a.ends[i], b.ends[j])
        if s < e:
            out.append((int(s), int(e)))
        if a.ends[i] < b.ends[j]:
            i += 1
        else:
            j += 1
    return out


# --- report ------------------------------------------------------------------

def mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def fmt(value, digits=3):
    if value is None:
        return "–"
    if isinstance(value, float) and math.isnan(value):
        return "–"
    return f"{value:.{digits}f}"


def spread(values, digits=3):
    present = [v for v in values if v is not None]
    if not present:
        return "–"
    text = fmt(mean(present), digits)
    if len(present) > 1:
        text += f" ({fmt(min(present), digits)}-{fmt(max(present), digits)})"
    return text


def amount(value):
    """A count in few characters: 950, 12k, 3.4M."""
    for limit, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if value >= limit:
            return f"{value / limit:.2g}{suffix}" if value < 10 * limit else f"{value / limit:.0f}{suffix}"
    return f"{value:.0f}"


def report(per_dataset, names):
    """Markdown tables of the figures, callers side by side."""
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
    note = f" Mean over {n} simulated genomes (range in brackets)." if n > 1 else ""

    def table(title, header, rows, text=""):
        lines.extend([f"#### {title}", ""])
        if text:
            lines.extend([text, ""])
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "---|" * len(header))
        lines.extend("| " + " | ".join(row) + " |" for row in rows)
        lines.append("")

    table("Base pairs", ["caller", "calls", "called Mb", "precision", "recall", "F1"],
          [[LABELS.get(c, c), fmt(mean(over(c, "calls")), 0), fmt(mean(over(c, "called_bp")) / 1e6, 2),
            spread(over(c, "precision")), spread(over(c, "recall")), spread(over(c, "f1"))] for c in names],
          "Precision: share of called bp inside domains; recall: share of domain bp called." + note)
    groups = [g for g in STRENGTHS + [w[0] for w in WIDTH_CLASSES]
              if any(v is not None for c in names for v in over(c, "recalled_by", g))]
    table("Recall by domain strength and width",
          ["caller"] + [f"bp {g}" for g in groups] + ["domains recalled"],
          [[LABELS.get(c, c)] + [fmt(mean(over(c, "recall_bp_by", g))) for g in groups]
           + [fmt(mean(over(c, "domains_recalled")))] for c in names],
          "bp recall within each class of domains; a domain is recalled when at least half of its bp "
          "is called.")
    table("Domains recalled by class, and fragmentation",
          ["caller"] + groups + ["calls per recalled domain (mean)", "(median)"],
          [[LABELS.get(c, c)] + [fmt(mean(over(c, "recalled_by", g))) for g in groups]
           + [fmt(mean(over(c, "calls_per_recalled_domain")), 2),
              fmt(mean(over(c, "calls_per_recalled_domain_median")), 1)] for c in names],
          "Share of the domains of each class recalled; calls that overlap a recalled domain.")
    table("Calls per recalled domain by class", ["caller"] + groups,
          [[LABELS.get(c, c)] + [fmt(mean(over(c, "calls_per_recalled_by", g)), 2) for g in groups]
           for c in names],
          "Mean number of calls that overlap a recalled domain of the class.")
    score_names = []
    for c in names:
        for figures in per_dataset:
            for s in (figures.get(c) or {}).get("auc", {}):
                if (c, s) not in score_names:
                    score_names.append((c, s))
    table("Ranking calls: ROC AUC", ["caller", "score", "true calls", "AUC"],
          [[LABELS.get(c, c), s, fmt(mean(over(c, "true_calls")), 0), spread(over(c, "auc", s))]
           for c, s in score_names],
          "How well each score ranks true calls (at least half of their bp in domains) above false ones; "
          "0.5 is chance, a constant score gives 0.5.")
    spreads = []
    for c, s in score_names:
        values = [f for f in over(c, "score_spread", s) if f]
        if values:
            spreads.append([LABELS.get(c, c), s] + [fmt(mean([v[k] for v in values]), 2)
                                                     for k in ("p10", "p50", "p90", "max")]
                           + [fmt(mean([v["at_max"] for v in values]))])
    table("Spread of region scores", ["caller", "score", "10 %", "median", "90 %", "largest", "share at largest"],
          spreads, "Percentiles of each score over the calls (mean over the genomes), and the share of "
          "calls at the largest value: a score that a browser can shade spreads over its range.")
    table("False positives", ["caller", "false bp (Mb)", "in CNV gains", "in artefact blocks"],
          [[LABELS.get(c, c), fmt(mean(over(c, "false_bp")) / 1e6 if mean(over(c, "false_bp")) is not None
                                   else None, 2),
            fmt(mean(over(c, "false_bp_in_cnv"))), fmt(mean(over(c, "false_bp_in_artefacts")))]
           for c in names],
          "Called bp outside the domains, and the share of them in CNV gains and in artefact blocks.")

    def pooled(c, *keys):
        total = None
        for figures in per_dataset:
            value = figures.get(c)
            for key in keys:
                value = value.get(key) if isinstance(value, dict) else None
            if value:
                total = value if total is None else add_tables(total, value)
        return total

    def reliability_table(title, columns, text):
        header = ["class"] + [label for label, _ in columns]
        rows = []
        for k in range(10):
            row = [f"{k / 10:.1f}-{(k + 1) / 10:.1f}"]
            for _, t in columns:
                w = t["weight"][k]
                row.append(f"{t['predicted'][k] / w:.3f} → {t['observed'][k] / w:.3f} ({amount(w)})"
                           if w else "–")
            rows.append(row)
        rows.append(["ECE"] + [fmt(ece(t)) for _, t in columns])
        table(title, header, rows, text)

    bins = [(LABELS.get(c, c), pooled(c, "bin_reliability")) for c in names]
    bins = [(label, t) for label, t in bins if t]
    if bins:
        reliability_table("Reliability of bin posteriors", bins,
                          "200 bp bins in ten classes of their foreground probability: mean probability "
                          "→ share of the bins' bp truly foreground (bins in the class). Our bins below 0.01 (not listed in "
                          "the result file) count as 0.005; sampled runs' probabilities are one draw's "
                          "filter values, not posteriors. ECE weighs classes by their bins.")
    regions = []
    for c in names:
        for s in ("region P", "score / 1000", "mean posterior"):
            t = pooled(c, "region_reliability", s)
            if t:
                regions.append((f"{LABELS.get(c, c)}: {s}", t))
    if regions:
        reliability_table("Reliability of region scores", regions,
                          "Calls in ten classes of their score: mean score → share of their bp truly "
                          "foreground, both weighted by bp (bp in the class); ECE weighs classes by bp.")
    times = [(c, over(c, "time")) for c in names]
    table("Time and memory, whole job from the BAM", ["caller", "wall s", "user s", "peak RSS (MB)"],
          [[LABELS.get(c, c), spread([t and t["wall_s"] for t in ts], 1),
            fmt(mean([t and t["user_s"] for t in ts]), 1),
            fmt(mean([t and t["max_rss_mb"] for t in ts]), 0)] for c, ts in times],
          "/usr/bin/time -v around the job; peak RSS is that of its largest single process.")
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

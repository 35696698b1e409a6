#!/usr/bin/python3
"""The real-read checks of the domain model on the workflow's outputs.

    bench/realreads/checks.py NAME=RESULTS [NAME=RESULTS ...] [--json FILE]

RESULTS is a workflow output folder holding the samples `alone` (a bam:
sample) and `control` (treatment and control); for each, the figures below
come from RESULTS/<sample>.regions.broadPeak.gz (the regions, pValue, qValue),
RESULTS/<sample>/observations/ (each bin's treatment and control reads, the
control scale s of summary.tsv), RESULTS/<sample>/runs/<chrom>.result (each
bin's posterior; bins not listed are below 0.01, taken as 0.005) and
RESULTS/<sample>/fitted.params:

- the fit: background and foreground scales, the weaker part's share, stay;
- regions, their Mb and share of the genome, the largest region's share of
  the genome, regions per treatment read;
- with a control: regions holding fewer treatment reads than s x their
  control reads (count and Mb), and regions whose first bin holds a control
  read and no more treatment reads than s x its control reads;
- empty bins in regions: the median share of a region's bins without a
  treatment read, regions more than half empty, the longest read-free run
  inside a region;
- read-free stretches (at least 10 bins without a read in the treatment, and
  in the control where there is one): their bins' mean and largest posterior
  and the share above 0.5, beside the chain's prior share of foreground,
  enter / (enter + 1 - stay);
- the 100 regions of highest pValue (ties in genome order): how many are a
  single bin; regions of at least 20 kb and how many reach qValue >= 2.
"""
import argparse
import gzip
import json
import os
import sys

import numpy as np

UNLISTED = 0.005
EMPTY_STRETCH = 10


def text_of(path):
    with open(path, "rb") as f:
        data = f.read()
    return (gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data).decode()


def table(path):
    return [line.split("\t") for line in text_of(path).splitlines()
            if line.strip() and not line.startswith(("#", "track", "browser"))]


def counts(path, bins):
    values = np.zeros(bins, dtype=np.int64)
    if os.path.exists(path):
        rows = np.array(text_of(path).split(), dtype=np.int64).reshape(-1, 2)
        if len(rows):
            values[rows[:, 0]] = rows[:, 1]
    return values


def runs_of(mask):
    """(start, end) of the runs of True in a boolean array."""
    edges = np.diff(np.concatenate([[0], mask.astype(np.int8), [0]]))
    return np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)


def sample_figures(results, sample):
    folder = os.path.join(results, sample)
    observations = os.path.join(folder, "observations")
    summary = {(r[0], r[1]): r[2] for r in table(os.path.join(observations, "summary.tsv"))}
    size = int(summary[("bin_size", ".")])
    scale = float(summary[("control_scale", "kept_reads")]) if ("control_scale", "kept_reads") in summary else None
    params = {r[0]: r[1] for r in table(os.path.join(folder, "fitted.params"))}
    chromosomes = [(r[0], int(r[1])) for r in table(os.path.join(observations, "chrom.sizes"))]
    genome = sum(n for _, n in chromosomes)
    treatment, control, posterior = {}, {}, {}
    for chrom, length in chromosomes:
        bins = -(-length // size)
        treatment[chrom] = counts(os.path.join(observations, f"{chrom}.txt"), bins)
        if scale is not None:
            control[chrom] = counts(os.path.join(observations, f"{chrom}.control.txt"), bins)
        p = np.full(bins, UNLISTED)
        result = os.path.join(folder, "runs", f"{chrom}.result")
        if os.path.exists(result):
            rows = np.array(text_of(result).split(), dtype=float).reshape(-1, 4)
            if len(rows):
                p[rows[:, 0].astype(np.int64)] = rows[:, 2]
        posterior[chrom] = p
    regions = [(r[0], int(r[1]), int(r[2]), float(r[7]), float(r[8]))
               for r in table(os.path.join(results, f"{sample}.regions.broadPeak.gz"))]
    reads = int(summary[("kept", "treatment")])
    if "noise_spread" in params:
        # The noise model's file: its strong and weak domains as the two-state
        # model's foreground parts, its domain states' entries as one.
        n = {k: float(v) for k, v in params.items() if k not in ("model", "background")}
        enters = [n[f"{d}_enter"] for d in ("weak", "strong", "peak")]
        ratio = (enters[0] + enters[1]) / (1 - n["domain_stay"]) + enters[2] / (1 - n["peak_stay"])
        params = dict(params, foreground_scale=n["background_scale"] * n["strong_enrichment"],
                      weak_scale=n["background_scale"] * n["weak_enrichment"],
                      weak_share=enters[0] / (enters[0] + enters[1]), stay=n["domain_stay"], enter=sum(enters))
        prior = ratio / (1 + ratio)
    enter, stay = float(params["enter"]), float(params["stay"])
    if "noise_spread" not in params:
        prior = enter / (enter + 1 - stay)
    f = {"treatment_reads": reads, "control_reads": int(summary[("kept", "control")]) if scale else None,
         "control_scale": scale, "genome_bp": genome, "bin_size": size,
         "fit": {k: float(params[k]) for k in ("background_scale", "foreground_scale", "weak_scale",
                                               "weak_share", "stay", "enter", "level_floor")},
         "prior": prior, "regions": len(regions)}
    widths = np.array([e - s for _, s, e, _, _ in regions])
    f["region_mb"] = float(widths.sum() / 1e6)
    f["genome_share"] = float(widths.sum() / genome)
    f["largest_share"] = float(widths.max() / genome) if len(widths) else 0.0
    f["regions_per_read"] = len(regions) / reads if reads else None

    below, below_bp, spike_starts, empty_share, half_empty, longest = 0, 0, 0, [], 0, 0
    for chrom, start, end, _, _ in regions:
        lo, hi = start // size, -(-end // size)
        t = treatment[chrom][lo:hi]
        if scale is not None:
            c = control[chrom][lo:hi]
            if t.sum() < scale * c.sum():
                below += 1
                below_bp += end - start
            if c[0] > 0 and t[0] <= scale * c[0]:
                spike_starts += 1
        empty = t == 0
        empty_share.append(float(empty.mean()))
        half_empty += int(empty.mean() > 0.5)
        if empty.any():
            s, e = runs_of(empty)
            longest = max(longest, int((e - s).max()) * size)
    if scale is not None:
        f.update(below_control=below, below_control_mb=below_bp / 1e6, starts_at_control_spike=spike_starts)
    f.update(median_empty_share=float(np.median(empty_share)) if empty_share else None,
             more_than_half_empty=half_empty, longest_empty_run_kb=longest / 1000)

    quiet = []
    for chrom in treatment:
        none = treatment[chrom] == 0
        if scale is not None:
            none &= control[chrom] == 0
        s, e = runs_of(none)
        keep = e - s >= EMPTY_STRETCH
        for a, b in zip(s[keep], e[keep]):
            quiet.append(posterior[chrom][a:b])
    quiet = np.concatenate(quiet) if quiet else np.zeros(0)
    f["read_free"] = {"bins": int(quiet.size), "mean_p": float(quiet.mean()) if quiet.size else None,
                      "max_p": float(quiet.max()) if quiet.size else None,
                      "share_above_half": float((quiet > 0.5).mean()) if quiet.size else None}

    ranked = sorted(range(len(regions)), key=lambda k: -regions[k][3])[:100]
    f["top100_single_bins"] = sum(widths[k] <= size for k in ranked)
    f["top100_at_largest_pvalue"] = sum(regions[k][3] == regions[ranked[0]][3] for k in ranked) if ranked else 0
    wide = [r for r in regions if r[2] - r[1] >= 20_000]
    f["wide_regions"] = len(wide)
    f["wide_q2"] = sum(r[4] >= 2 for r in wide)
    return f


def fmt(value, digits=3):
    if value is None:
        return "–"
    if isinstance(value, int):
        return str(value)
    return f"{value:.{digits}g}" if abs(value) < 1e-3 and value else f"{value:.{digits}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("data", nargs="+", metavar="NAME=RESULTS")
    parser.add_argument("--json", help="write every figure here")
    arguments = parser.parse_args()
    figures = {}
    for item in arguments.data:
        name, _, results = item.partition("=")
        figures[name] = {}
        for s in ("alone", "control"):
            log = os.path.join(results, s, "fit.log")
            if not os.path.exists(os.path.join(results, s, "fitted.params")) and os.path.exists(log):
                # A fit refused: its last line says why, and there is nothing to check.
                figures[name][s] = {"refused": text_of(log).strip().splitlines()[-1]}
                continue
            try:
                figures[name][s] = sample_figures(results, s)
            except (OSError, KeyError, ValueError) as error:
                sys.exit(f"checks.py: {results}: {error}")
    columns = [(name, s) for name in figures for s in ("alone", "control")]
    rows = [
        ("treatment reads (control reads, scale)", lambda f: f"{f['treatment_reads']}" + (
            f" ({f['control_reads']}, {f['control_scale']:.3f})" if f["control_scale"] else "")),
        ("fit: background scale / foreground scale / weak scale", lambda f: " / ".join(
            fmt(f["fit"][k], 3) for k in ("background_scale", "foreground_scale", "weak_scale"))),
        ("fit: weak share, stay (level floor)", lambda f: f"{fmt(f['fit']['weak_share'])}, "
                                                        f"{f['fit']['stay']:.6f} ({fmt(f['fit']['level_floor'])})"),
        ("regions (Mb)", lambda f: f"{f['regions']} ({f['region_mb']:.2f})"),
        ("share of the genome in regions / in the largest", lambda f: f"{f['genome_share']:.3f} / "
                                                                      f"{f['largest_share']:.3f}"),
        ("regions per treatment read", lambda f: fmt(f["regions_per_read"], 3)),
        ("regions below the scaled control (Mb)", lambda f: f"{f['below_control']} ({f['below_control_mb']:.2f})"
         if "below_control" in f else "–"),
        ("regions starting at a bin no higher than its scaled control", lambda f: str(f["starts_at_control_spike"])
         if "starts_at_control_spike" in f else "–"),
        ("median share of a region's bins without a read; regions over half empty",
         lambda f: f"{fmt(f['median_empty_share'])}; {f['more_than_half_empty']}"),
        ("longest read-free run inside a region (kb)", lambda f: f"{f['longest_empty_run_kb']:.0f}"),
        ("read-free stretches (10 kb+): bins, mean P, largest P, share > 0.5",
         lambda f: f"{f['read_free']['bins']}, {fmt(f['read_free']['mean_p'])}, {fmt(f['read_free']['max_p'])}, "
                   f"{fmt(f['read_free']['share_above_half'])}"),
        ("the chain's prior share of foreground", lambda f: fmt(f["prior"])),
        ("top 100 by pValue: single bins (at the largest pValue)",
         lambda f: f"{f['top100_single_bins']} ({f['top100_at_largest_pvalue']})"),
        ("regions of 20 kb and more: all, with qValue >= 2", lambda f: f"{f['wide_regions']}, {f['wide_q2']}"),
    ]
    print("| figure | " + " | ".join(f"{n} {s}" for n, s in columns) + " |")
    print("|" + "---|" * (len(columns) + 1))
    for k, (title, cell) in enumerate(rows):
        print(f"| {title} | " + " | ".join(
            cell(figures[n][s]) if "refused" not in figures[n][s] else (figures[n][s]["refused"] if k == 0 else "–")
            for n, s in columns) + " |")
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump(figures, out, indent=1, default=int)
            out.write("\n")


if __name__ == "__main__":
    main()

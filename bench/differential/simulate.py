#!/usr/bin/python3
"""Simulates two conditions of a mark, with replicates, inputs and spike-ins,
for measuring callers of differential domains against a known truth.

The genome and its nuisances come from bench/truth/simulate.py (imported, not
copied): chromosomes in 200 bp bins, a background that every library shares
(copy-number gains of 1-5 Mb at 1.5x or 2x, a slow GC-like wave of +-30 %,
mappability dips, artefact blocks of 10-50 kb at 10-20x that no domain
touches), domains of 1-300 kb, log-uniform widths, half weak (1.5-2x the local
background) and half strong (3-6x), here covering --domain-share of the genome.

Each domain is given a class between the first condition (A) and the second
(B), at random, 40 % shared and 20 % each of the others:

- shared: the same fold in both;
- gained: background in A, its fold in B;
- lost: its fold in A, background in B;
- changed: its fold in A; in B its enrichment (fold - 1) multiplied or divided
  (at random, the direction recorded) by a factor log-uniform in 2-4.

Libraries: A has --replicates' first number of ChIP replicates, B its second
(default 2 and 3); an input per condition (default) or per replicate
(--inputs replicate), drawn from the background alone. Every library has its
own depth, uniform in --reads-low..--reads-high. The enrichment varies from
replicate to replicate: in each ChIP library a domain's enrichment (fold - 1)
is multiplied by exp(z), z ~ Normal(-s^2/2, s^2) with s = --replicate-sd per
domain and library, times one such factor a library (--efficiency-sd: the
library's IP efficiency). With --correlated S a library's intensity is also
multiplied by a smooth log-normal noise (log sd S, moving mean over 5 kb):
overdispersion that neighbouring bins share.

The global change: B's whole ChIP intensity on the main genome (background and
domains alike: the mark's level per cell everywhere) is multiplied by
--global (default 0.5) against the spike-in genome, which every library
carries at the same amount of chromatin: two chromosomes spike1 and spike2 of
1 % of the main genome's length, flat, about --spike-share (default 5 %) of an
input's reads. The inputs are not scaled. After scaling by depth the classes
above are what a caller sees; the spike-in reads tell how much less of the
mark B holds per cell. A domain's class is a change of state (foreground in
A, B, both); the truth also gives its log2 ratio by depth (B's fold over A's)
and by spike-in (that plus log2 of --global).

Counts are gamma-Poisson with --dispersion (0.2) per 200 bp bin, fragments and
50 bp single-end reads as in bench/truth/simulate.py (its write_bam, through
samtools). Writes into OUTDIR:

- A1.bam ... B3.bam (ChIP), A-input.bam, B-input.bam (or A1-input.bam ...),
  each with its .bai;
- genome.sizes (the main genome; the BAMs' headers also hold spike1, spike2)
  and spikein.sizes;
- differential.bed: chrom, start, end, name, class (shared, gained, lost,
  changed), direction (+ more of the mark in B, - less, . shared), strength
  (weak or strong), fold_A, fold_B (the design's, over the local background),
  log2_depth (log2 fold_B / fold_A), log2_spikein (log2_depth + log2 global);
- library-folds.tsv: each domain's fold in each ChIP library, after the
  replicate and efficiency factors;
- libraries.tsv: library, condition, replicate, kind (chip or input), its
  input, bam, reads, main-genome reads, spike-in reads, efficiency;
- cnv.bed, artefacts.bed, dips.bed as bench/truth writes them;
- simulation.json: every setting and the counts.

The same seed gives the same files.

    bench/differential/simulate.py OUTDIR [--genome-mb N] [--reads-low N] [--reads-high N]
        [--replicates A,B] [--inputs condition|replicate] [--global G] [--spike-share S]
        [--domain-share S] [--replicate-sd S] [--efficiency-sd S] [--correlated S]
        [--dispersion D] [--seed S] [--threads N]
"""
import argparse
import json
import math
import os
import subprocess
import sys

import numpy as np

import single_condition

truth = single_condition.load("simulate")
BIN = truth.BIN

CLASS_SHARES = (("shared", 0.4), ("gained", 0.2), ("lost", 0.2), ("changed", 0.2))
CHANGE_FACTOR = (2.0, 4.0)
SPIKE_GENOME_SHARE = 0.01
SPIKE_CHROMOSOMES = 2
SMOOTH_BINS = 25     # 5 kb: the reach of the correlated noise
CONDITIONS = ("A", "B")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir")
    parser.add_argument("--genome-mb", type=float, default=300.0, help="main genome in Mb (default 300)")
    parser.add_argument("--reads-low", type=int, default=7_500_000,
                        help="smallest expected reads of a library (default 7500000)")
    parser.add_argument("--reads-high", type=int, default=12_500_000,
                        help="largest expected reads of a library (default 12500000)")
    parser.add_argument("--replicates", default="2,3",
                        help="ChIP replicates of A and of B, as A,B (default 2,3)")
    parser.add_argument("--inputs", choices=("condition", "replicate"), default="condition",
                        help="an input per condition (default) or per replicate")
    parser.add_argument("--global", dest="global_factor", type=float, default=0.5,
                        help="B's ChIP intensity against the spike-in (default 0.5)")
    parser.add_argument("--spike-share", type=float, default=0.05,
                        help="spike-in share of an input's reads (default 0.05)")
    parser.add_argument("--domain-share", type=float, default=0.06,
                        help="share of the genome in domains of either condition (default 0.06)")
    parser.add_argument("--replicate-sd", type=float, default=0.3,
                        help="log sd of a domain's enrichment between replicates (default 0.3)")
    parser.add_argument("--efficiency-sd", type=float, default=0.15,
                        help="log sd of a library's enrichment as a whole (default 0.15)")
    parser.add_argument("--correlated", type=float, default=0.0,
                        help="log sd of a smooth noise over 5 kb in each library (default 0: none)")
    parser.add_argument("--dispersion", type=float, default=truth.DISPERSION,
                        help=f"gamma-Poisson dispersion a 200 bp bin (default {truth.DISPERSION})")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--threads", type=int, default=4, help="samtools threads (default 4)")
    arguments = parser.parse_args()
    if arguments.genome_mb < 10:
        parser.error(f"--genome-mb {arguments.genome_mb}: at least 10")
    if not 1 <= arguments.reads_low <= arguments.reads_high:
        parser.error(f"--reads-low {arguments.reads_low} --reads-high {arguments.reads_high}: "
                     "need 1 <= low <= high")
    try:
        counts = [int(n) for n in arguments.replicates.split(",")]
    except ValueError:
        counts = []
    if len(counts) != 2 or min(counts) < 1 or max(counts) > 9:
        parser.error(f"--replicates {arguments.replicates}: two counts from 1 to 9, as A,B")
    arguments.replicate_counts = counts
    if arguments.global_factor <= 0:
        parser.error(f"--global {arguments.global_factor}: must be positive")
    if not 0 < arguments.spike_share < 0.5:
        parser.error(f"--spike-share {arguments.spike_share}: between 0 and 0.5")
    if not 0 < arguments.domain_share <= 0.3:
        parser.error(f"--domain-share {arguments.domain_share}: above 0, at most 0.3")
    for name in ("replicate_sd", "efficiency_sd", "correlated"):
        if getattr(arguments, name) < 0:
            parser.error(f"--{name.replace('_', '-')} {getattr(arguments, name)}: must not be negative")
    if arguments.dispersion <= 0:
        parser.error(f"--dispersion {arguments.dispersion}: must be positive")
    return arguments


def classify(domains, rng):
    """Each domain's class, direction and folds in A and in B."""
    names = [name for name, _ in CLASS_SHARES]
    shares = np.array([share for _, share in CLASS_SHARES])
    rows = []
    for chrom, start, end, name, strength, _width, fold in domains:
        kind = names[int(rng.choice(len(names), p=shares))]
        if kind == "shared":
            folds, direction = (fold, fold), "."
        elif kind == "gained":
            folds, direction = (1.0, fold), "+"
        elif kind == "lost":
            folds, direction = (fold, 1.0), "-"
        else:
            factor = float(truth.log_uniform(rng, *CHANGE_FACTOR))
            up = bool(rng.random() < 0.5)
            folds = (fold, round(1.0 + (fold - 1.0) * (factor if up else 1.0 / factor), 3))
            direction = "+" if up else "-"
        rows.append([chrom, start, end, name, kind, direction, strength, folds[0], folds[1]])
    return rows


def libraries_of(arguments, rng):
    """The libraries in order: each condition's ChIP replicates, then the inputs."""
    chips, inputs = [], []
    for condition, count in zip(CONDITIONS, arguments.replicate_counts):
        for replicate in range(1, count + 1):
            name = f"{condition}{replicate}"
            control = f"{name}-input" if arguments.inputs == "replicate" else f"{condition}-input"
            chips.append({"library": name, "condition": condition, "replicate": replicate,
                          "kind": "chip", "input": control})
            if arguments.inputs == "replicate":
                inputs.append({"library": control, "condition": condition, "replicate": replicate,
                               "kind": "input", "input": "."})
        if arguments.inputs == "condition":
            inputs.append({"library": f"{condition}-input", "condition": condition, "replicate": 0,
                           "kind": "input", "input": "."})
    libraries = chips + inputs
    for library in libraries:
        library["reads_expected"] = int(rng.integers(arguments.reads_low, arguments.reads_high + 1))
    return libraries


def smooth_noise(rng, bins, sd):
    """exp of a moving mean of white noise over SMOOTH_BINS, scaled to log sd `sd`, mean 1."""
    white = rng.standard_normal(bins + SMOOTH_BINS - 1)
    cumulative = np.concatenate([[0.0], np.cumsum(white)])
    moving = (cumulative[SMOOTH_BINS:] - cumulative[:-SMOOTH_BINS]) / math.sqrt(SMOOTH_BINS)
    return np.exp(sd * moving - sd * sd / 2)


def spike_genome(chromosomes):
    genome_bp = sum(n for _, n in chromosomes)
    each = int(genome_bp * SPIKE_GENOME_SHARE / SPIKE_CHROMOSOMES)
    return [(f"spike{k + 1}", each) for k in range(SPIKE_CHROMOSOMES)]


def library_intensity(library, background, domains, spike, spike_level, arguments, rng):
    """Per chromosome (main and spike-in) the intensity of one library, and
    the folds its domains were given."""
    intensity, folds = {}, []
    if library["kind"] == "chip":
        column = 7 if library["condition"] == "A" else 8
        sd_e, sd_r = arguments.efficiency_sd, arguments.replicate_sd
        efficiency = math.exp(sd_e * rng.standard_normal() - sd_e * sd_e / 2)
        factors = np.exp(sd_r * rng.standard_normal(len(domains)) - sd_r * sd_r / 2) * efficiency
        folds = [1.0 + (d[column] - 1.0) * f for d, f in zip(domains, factors)]
        library["efficiency"] = round(efficiency, 4)
    else:
        library["efficiency"] = 1.0
    groups = truth.by_chromosome([(d[0], d[1], d[2], fold) for d, fold in zip(domains, folds)])
    scale = arguments.global_factor if library["kind"] == "chip" and library["condition"] == "B" else 1.0
    for name, track in background.items():
        own = track * scale
        truth.multiply(own, groups.get(name, []), 3)
        if arguments.correlated > 0:
            own *= smooth_noise(rng, own.size, arguments.correlated)
        intensity[name] = own
    for name, length in spike:
        intensity[name] = np.full(-(-length // BIN), spike_level)
    return intensity, folds


def spike_reads(bam, spike):
    """Reads of the spike-in chromosomes in an indexed BAM (samtools idxstats)."""
    stats = subprocess.run(["samtools", "idxstats", bam], check=True, capture_output=True, text=True).stdout
    names = {name for name, _ in spike}
    return sum(int(fields[2]) for fields in (line.split("\t") for line in stats.splitlines())
               if fields[0] in names)


def main():
    arguments = parse_arguments()
    os.makedirs(arguments.outdir, exist_ok=True)
    out = lambda name: os.path.join(arguments.outdir, name)  # noqa: E731
    layout_rng, class_rng, library_rng, *bam_streams = (
        np.random.default_rng(s) for s in np.random.SeedSequence(arguments.seed).spawn(3 + 40))

    chromosomes = truth.chromosome_lengths(layout_rng, int(arguments.genome_mb * 1e6))
    # The single-condition design reads its domains' share from its module.
    truth.DOMAIN_SHARE = arguments.domain_share
    layout = truth.design(chromosomes, layout_rng)
    background, _ = truth.intensities(chromosomes, {**layout, "domains": []})
    domains = classify(layout["domains"], class_rng)
    libraries = libraries_of(arguments, library_rng)
    if len(libraries) > len(bam_streams):
        sys.exit(f"simulate.py: {len(libraries)} libraries, at most {len(bam_streams)}")

    spike = spike_genome(chromosomes)
    spike_bins = sum(-(-n // BIN) for _, n in spike)
    main_total = sum(float(t.sum()) for t in background.values())
    spike_level = arguments.spike_share / (1 - arguments.spike_share) * main_total / spike_bins
    header = chromosomes + spike

    folds_by_library = {}
    for library, rng in zip(libraries, bam_streams):
        intensity, folds = library_intensity(library, background, domains, spike, spike_level,
                                             arguments, rng)
        path = out(f"{library['library']}.bam")
        library["bam"] = os.path.basename(path)
        library["reads"] = truth.write_bam(path, header, intensity, library["reads_expected"],
                                           arguments.dispersion, rng, library["library"] + ".",
                                           arguments.threads)
        library["spikein_reads"] = spike_reads(path, spike)
        library["main_reads"] = library["reads"] - library["spikein_reads"]
        if folds:
            folds_by_library[library["library"]] = folds
        print(f"simulate.py: {library['library']}: {library['reads']} reads, "
              f"{library['spikein_reads']} of them spike-in", file=sys.stderr)

    with open(out("genome.sizes"), "w") as sizes:
        sizes.writelines(f"{name}\t{length}\n" for name, length in chromosomes)
    with open(out("spikein.sizes"), "w") as sizes:
        sizes.writelines(f"{name}\t{length}\n" for name, length in spike)
    log2_global = math.log2(arguments.global_factor)
    truth.write_bed(out("differential.bed"),
                    [d + [round(math.log2(d[8] / d[7]), 4), round(math.log2(d[8] / d[7]) + log2_global, 4)]
                     for d in domains],
                    ["chrom", "start", "end", "name", "class", "direction", "strength", "fold_A", "fold_B",
                     "log2_depth", "log2_spikein"])
    with open(out("library-folds.tsv"), "w") as table:
        names = list(folds_by_library)
        table.write("\t".join(["name"] + names) + "\n")
        for k, domain in enumerate(domains):
            table.write("\t".join([domain[3]] + [f"{folds_by_library[n][k]:.4f}" for n in names]) + "\n")
    columns = ["library", "condition", "replicate", "kind", "input", "bam", "reads", "main_reads",
               "spikein_reads", "efficiency"]
    with open(out("libraries.tsv"), "w") as table:
        table.write("\t".join(columns) + "\n")
        for library in libraries:
            table.write("\t".join(str(library[c]) for c in columns) + "\n")
    truth.write_bed(out("cnv.bed"), layout["cnvs"], ["chrom", "start", "end", "name", "fold"])
    truth.write_bed(out("artefacts.bed"), layout["artefacts"], ["chrom", "start", "end", "name", "fold"])
    truth.write_bed(out("dips.bed"), layout["dips"], ["chrom", "start", "end", "name", "factor"])

    genome_bp = sum(n for _, n in chromosomes)
    by_class = {name: [d for d in domains if d[4] == name] for name, _ in CLASS_SHARES}
    settings = {
        "seed": arguments.seed, "genome_bp": genome_bp, "chromosomes": len(chromosomes),
        "spikein_bp": sum(n for _, n in spike), "bin_size": BIN,
        "replicates": dict(zip(CONDITIONS, arguments.replicate_counts)), "inputs": arguments.inputs,
        "contrast": list(CONDITIONS), "reads_range": [arguments.reads_low, arguments.reads_high],
        "global": arguments.global_factor, "spike_share": arguments.spike_share,
        "domain_share_asked": arguments.domain_share, "replicate_sd": arguments.replicate_sd,
        "efficiency_sd": arguments.efficiency_sd, "correlated": arguments.correlated,
        "dispersion": arguments.dispersion, "read_length": truth.READ_LENGTH,
        "fragment_mean": truth.FRAGMENT_MEAN, "fragment_sd": truth.FRAGMENT_SD,
        "weak_fold": truth.WEAK_FOLD, "strong_fold": truth.STRONG_FOLD, "change_factor": CHANGE_FACTOR,
        "domains": {name: len(rows) for name, rows in by_class.items()},
        "domain_bp": {name: sum(d[2] - d[1] for d in rows) for name, rows in by_class.items()},
        "cnv_blocks": len(layout["cnvs"]), "artefact_blocks": len(layout["artefacts"]),
        "dip_stretches": len(layout["dips"]), "wave_amplitude": truth.WAVE_AMPLITUDE,
        "libraries": libraries,
    }
    with open(out("simulation.json"), "w") as record:
        json.dump(settings, record, indent=1)
        record.write("\n")
    print(f"simulate.py: {genome_bp} bp in {len(chromosomes)} chromosomes; domains "
          + ", ".join(f"{name} {len(rows)}" for name, rows in by_class.items())
          + f"; {len(libraries)} libraries", file=sys.stderr)


if __name__ == "__main__":
    main()

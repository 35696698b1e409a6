#!/usr/bin/python3
"""Simulates a genome with a known truth for measuring peak and domain callers.

Ten chromosomes (60-160 Mb at the default 1 Gb; scaled to --genome-mb) cut into
200 bp bins. Each bin has a background intensity that treatment and control
share:

- copy-number-like gains: blocks of 1-5 Mb at 1.5x or 2x (about 8 % of the genome);
- a slow GC-like wave: three sinusoids of periods 0.3-3 Mb, scaled to +-30 %;
- mappability-like dips: stretches of 200 bp-4 kb at 0-20 % (about 2 %);
- artefact blocks of 10-50 kb at 10-20x (one per 50 Mb, at least 3), which no
  foreground domain touches.

Foreground domains (treatment only) of 1-300 kb, widths log-uniform, cover 3 % of
the genome; half are weak (1.5-2x the local background), half strong (3-6x).
Domains and artefacts sit on the 200 bp grid, at least 2 kb apart.

Counts are gamma-Poisson (negative binomial): a bin's fragment count is
Poisson(lambda), lambda ~ Gamma(mean mu, variance DISPERSION x mu^2), so the count's
variance is mu + DISPERSION x mu^2. Each fragment's centre is uniform in its bin,
its length ~ Normal(200, 20) bp; one 50 bp single-end read per fragment, either
strand, from the fragment's 5' end (forward and reverse reads of a fragment lie
~150 bp apart). Reads go as SAM text, in coordinate order, into
`samtools view -b` (Debian package samtools), then `samtools index`.

The treatment has --reads reads in expectation (default 20 M: about 3 a 200 bp
bin of background at 1 Gb); the control (--control) as many (or --control-reads),
from the background alone. Writes into OUTDIR: treatment.bam(.bai), control.bam(.bai),
genome.sizes, truth.bed (chrom, start, end, name, strength, width, fold),
cnv.bed, artefacts.bed, dips.bed (chrom, start, end, name, factor) and
simulation.json (the settings). The same seed gives the same files.

    bench/truth/simulate.py OUTDIR [--genome-mb N] [--reads N] [--seed S] [--control]
                            [--sizes FILE | --scaffolds N]

--sizes takes the chromosomes from a sizes file (bench/human.sizes: the human
reference's 24); --scaffolds draws a fragmented assembly.

Nuisances, each off (or at the setting above) by default, so that the default
genome stays what it was; those that draw add their own random stream, and
leave every other draw of the seed as it was:

- --wave-periods LO,HI and --wave-amplitude A: the wave's periods and size
  (a drifting background of +-35 % over tens of kb: 20000,100000 and 0.35);
- --field-sd S [--field-length LO,HI] [--field-shared]: overdispersion
  correlated over neighbouring bins: each bin's intensity times
  exp(S x Z - S^2 / 2), Z a Gaussian field of correlation exp(-(d / L)^2) at
  distance d, L drawn per chromosome log-uniform in LO-HI (default 5-20 kb);
  the treatment's alone, or with --field-shared the same field in the control;
- --control-reads N: a control of another depth (a shallow one: a quarter);
- --domain-widths LO,HI and --domain-share F: the domains' widths (Mb-wide:
  500000,3000000) and their share of the genome;
- --sharp-share F: sharp peaks besides the domains (strength "sharp" in
  truth.bed): 0.5-3 kb wide (log-uniform), 5-20x the local background,
  covering F of the genome, placed after everything else.
"""
import argparse
import json
import math
import os
import subprocess
import sys

import numpy as np

BIN = 200
READ_LENGTH = 50
FRAGMENT_MEAN, FRAGMENT_SD = 200, 20
CHROMOSOMES = 10
DOMAIN_SHARE = 0.03
DOMAIN_MIN, DOMAIN_MAX = 1_000, 300_000
WEAK_FOLD, STRONG_FOLD = (1.5, 2.0), (3.0, 6.0)
CNV_SHARE, CNV_MIN, CNV_MAX, CNV_FOLDS = 0.08, 1_000_000, 5_000_000, (1.5, 2.0)
WAVE_AMPLITUDE, WAVE_PERIODS = 0.3, (300_000, 3_000_000)
DIP_SHARE, DIP_MIN, DIP_MAX, DIP_FACTOR = 0.02, 200, 4_000, (0.0, 0.2)
ARTEFACT_PER_MB, ARTEFACT_MIN_COUNT = 1 / 50, 3
ARTEFACT_MIN, ARTEFACT_MAX, ARTEFACT_FOLD = 10_000, 50_000, (10.0, 20.0)
SHARP_MIN, SHARP_MAX, SHARP_FOLD = 500, 3_000, (5.0, 20.0)
FIELD_LENGTH = (5_000, 20_000)
GAP = 2_000          # between domains and artefacts: calls of one never touch another
DISPERSION = 0.2
CHUNK = 1_000_000    # reads formatted at once


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir")
    parser.add_argument("--genome-mb", type=float, default=1000.0,
                        help="genome size in Mb (default 1000)")
    parser.add_argument("--reads", type=int, default=20_000_000,
                        help="expected treatment reads (default 20000000)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--control", action="store_true", help="also write control.bam")
    parser.add_argument("--dispersion", type=float, default=DISPERSION,
                        help=f"gamma-Poisson dispersion (default {DISPERSION})")
    parser.add_argument("--threads", type=int, default=4,
                        help="samtools compression threads (default 4)")
    parser.add_argument("--sizes", help="the chromosomes and their lengths from this file "
                        "(name, tab, length a line) instead of ten drawn ones; --genome-mb is ignored")
    parser.add_argument("--scaffolds", type=int,
                        help="the genome in this many scaffolds of 300 bp to 1 Mb, most of them short")
    parser.add_argument("--control-reads", type=int,
                        help="expected control reads (default: as many as --reads)")
    parser.add_argument("--wave-periods", type=pair, default=WAVE_PERIODS, metavar="LO,HI",
                        help=f"the background wave's periods in bp (default {WAVE_PERIODS[0]},{WAVE_PERIODS[1]})")
    parser.add_argument("--wave-amplitude", type=float, default=WAVE_AMPLITUDE,
                        help=f"the wave's largest deviation from 1 (default {WAVE_AMPLITUDE})")
    parser.add_argument("--field-sd", type=float, default=0.0,
                        help="sd of the log of a correlated noise field on the intensity (default 0: none)")
    parser.add_argument("--field-length", type=pair, default=FIELD_LENGTH, metavar="LO,HI",
                        help=f"the field's correlation length in bp, drawn per chromosome "
                             f"(default {FIELD_LENGTH[0]},{FIELD_LENGTH[1]})")
    parser.add_argument("--field-shared", action="store_true",
                        help="the same field in the control (default: the treatment's alone)")
    parser.add_argument("--domain-widths", type=pair, default=(DOMAIN_MIN, DOMAIN_MAX), metavar="LO,HI",
                        help=f"the domains' widths in bp, log-uniform (default {DOMAIN_MIN},{DOMAIN_MAX})")
    parser.add_argument("--domain-share", type=float, default=DOMAIN_SHARE,
                        help=f"the domains' share of the genome (default {DOMAIN_SHARE})")
    parser.add_argument("--sharp-share", type=float, default=0.0,
                        help="share of the genome in sharp peaks of 0.5-3 kb (default 0: none)")
    arguments = parser.parse_args()
    if arguments.control_reads is not None and arguments.control_reads < 1:
        parser.error(f"--control-reads {arguments.control_reads}: at least 1")
    if not 0 <= arguments.wave_amplitude < 1:
        parser.error(f"--wave-amplitude {arguments.wave_amplitude}: from 0 to below 1")
    if arguments.field_sd < 0:
        parser.error(f"--field-sd {arguments.field_sd}: 0 or more")
    if not 0 < arguments.domain_share < 0.5 or not 0 <= arguments.sharp_share < 0.2:
        parser.error("--domain-share: above 0, below 0.5; --sharp-share: 0 to below 0.2")
    for name in ("wave_periods", "field_length", "domain_widths"):
        low, high = getattr(arguments, name)
        if not 0 < low <= high:
            parser.error(f"--{name.replace('_', '-')} {low},{high}: 0 < LO <= HI")
    if arguments.genome_mb < 10:
        parser.error(f"--genome-mb {arguments.genome_mb}: at least 10")
    if arguments.reads < 1:
        parser.error(f"--reads {arguments.reads}: at least 1")
    if arguments.dispersion <= 0:
        parser.error(f"--dispersion {arguments.dispersion}: must be positive")
    if arguments.sizes and arguments.scaffolds:
        parser.error("--sizes and --scaffolds: give one of them")
    if arguments.scaffolds is not None and not 10 <= arguments.scaffolds <= 10_000_000:
        parser.error(f"--scaffolds {arguments.scaffolds}: from 10 to 10000000")
    return arguments


def pair(text):
    try:
        low, high = (float(v) for v in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}': two numbers LO,HI") from None
    return low, high


def chromosome_lengths(rng, genome_bp):
    raw = rng.uniform(60, 160, CHROMOSOMES)
    lengths = np.floor(raw / raw.sum() * genome_bp).astype(np.int64)
    return [(f"chr{k + 1}", int(n)) for k, n in enumerate(lengths)]


def scaffold_lengths(rng, genome_bp, count):
    """A draft assembly: a hundredth of the scaffolds long (20 kb-1 Mb before
    scaling, log-uniform) and holding most of the sequence, the rest short
    (300 bp-3 kb, log-uniform); the long ones scaled so that the lengths add up
    to the genome."""
    long_count = max(1, count // 100)
    short = np.floor(log_uniform(rng, 300, 3_000, count - long_count)).astype(np.int64)
    long = log_uniform(rng, 20_000, 1_000_000, long_count)
    room = genome_bp - int(short.sum())
    if room < long_count * 20_000:
        sys.exit(f"simulate.py: {count} scaffolds do not fit in {genome_bp} bp; give a larger --genome-mb")
    long = np.floor(long / long.sum() * room).astype(np.int64)
    lengths = rng.permutation(np.concatenate([long, short]))
    return [(f"scaffold{k + 1}", int(n)) for k, n in enumerate(lengths)]


def sizes_file(path):
    with open(path) as sizes:
        rows = [line.split("\t")[:2] for line in sizes if line.strip() and not line.startswith("#")]
    return [(name, int(length)) for name, length in rows]


def log_uniform(rng, low, high, size=None):
    return np.exp(rng.uniform(math.log(low), math.log(high), size))


class Layout:
    """Blocks placed at random on the genome, chromosomes weighed by length.
    Blocks of one group keep clear of each other (by `gap`); blocks of no
    group may lie anywhere."""

    def __init__(self, chromosomes, rng):
        self.chromosomes = chromosomes
        self.rng = rng
        lengths = np.array([n for _, n in chromosomes], dtype=float)
        # The draw of rng.choice(p=lengths / total), without its cumulative sum
        # over every chromosome at each draw (hours with many scaffolds).
        self.cumulative = np.cumsum(lengths / lengths.sum())
        self.cumulative /= self.cumulative[-1]
        self.taken = {}

    def place(self, width, group=None, gap=0, rng=None):
        """Chromosome and start (a multiple of BIN) of a block of `width` bp."""
        rng = rng or self.rng
        for _ in range(10_000):
            k = int(self.cumulative.searchsorted(rng.random(), side="right"))
            name, length = self.chromosomes[k]
            last = (length - width) // BIN
            if last < 1:
                continue
            first_bin = int(rng.integers(0, last))
            bins = width // BIN
            if group is not None:
                taken = self.taken.setdefault((group, name), np.zeros(-(-length // BIN), dtype=bool))
                lo, hi = max(0, first_bin - gap // BIN), first_bin + bins + gap // BIN
                if taken[lo:hi].any():
                    continue
                taken[first_bin:first_bin + bins] = True
            return name, first_bin * BIN
        sys.exit(f"simulate.py: no room for a block of {width} bp; give a larger --genome-mb")


def blocks_until(rng, share, genome_bp, draw_width):
    """Widths (multiples of BIN) drawn until they cover `share` of the genome."""
    widths, total = [], 0
    while total < share * genome_bp:
        width = max(BIN, int(round(draw_width() / BIN)) * BIN)
        widths.append(width)
        total += width
    return widths


def design(chromosomes, rng, settings, extra_rng):
    genome_bp = sum(n for _, n in chromosomes)
    layout = Layout(chromosomes, rng)
    genome_mb = genome_bp / 1e6

    artefacts = []
    for k in range(max(ARTEFACT_MIN_COUNT, round(genome_mb * ARTEFACT_PER_MB))):
        width = int(rng.integers(ARTEFACT_MIN // BIN, ARTEFACT_MAX // BIN + 1)) * BIN
        name, start = layout.place(width, "apart", GAP)
        artefacts.append((name, start, start + width, f"artefact{k + 1}",
                          round(float(rng.uniform(*ARTEFACT_FOLD)), 3)))

    widths = blocks_until(rng, settings.domain_share, genome_bp,
                          lambda: log_uniform(rng, *settings.domain_widths))
    # Widest first, so that the large ones find room; exactly half of each
    # size weak, the strength shuffled.
    widths.sort(reverse=True)
    strong = np.zeros(len(widths), dtype=bool)
    strong[: len(widths) // 2] = True
    rng.shuffle(strong)
    domains = []
    for width, is_strong in zip(widths, strong):
        name, start = layout.place(width, "apart", GAP)
        fold = rng.uniform(*(STRONG_FOLD if is_strong else WEAK_FOLD))
        domains.append([name, start, start + width, "", "strong" if is_strong else "weak",
                        width, round(float(fold), 3)])

    # Gains no wider than half the longest chromosome: in a draft assembly the
    # longest scaffold may be shorter than a gain elsewhere.
    longest = max(n for _, n in chromosomes)
    cnv_max = min(CNV_MAX, longest // 2)
    cnv_min = min(CNV_MIN, cnv_max // 2)
    cnvs = []
    for width in blocks_until(rng, CNV_SHARE, genome_bp,
                              lambda: rng.uniform(cnv_min, cnv_max)):
        name, start = layout.place(width, "cnv")
        fold = CNV_FOLDS[int(rng.integers(0, len(CNV_FOLDS)))]
        cnvs.append((name, start, start + width, "", fold))

    dips = []
    for width in blocks_until(rng, DIP_SHARE, genome_bp,
                              lambda: log_uniform(rng, DIP_MIN, DIP_MAX)):
        name, start = layout.place(width)
        dips.append((name, start, start + width, "", round(float(rng.uniform(*DIP_FACTOR)), 3)))

    waves = {}
    for name, _ in chromosomes:
        periods = rng.uniform(*settings.wave_periods, 3)
        phases = rng.uniform(0, 2 * math.pi, 3)
        waves[name] = (periods, phases)

    # Sharp peaks last, from their own stream: the rest of the genome is that
    # of the same seed without them.
    if settings.sharp_share > 0:
        for width in blocks_until(extra_rng, settings.sharp_share, genome_bp,
                                  lambda: log_uniform(extra_rng, SHARP_MIN, SHARP_MAX)):
            name, start = layout.place(width, "apart", GAP, rng=extra_rng)
            fold = extra_rng.uniform(*SHARP_FOLD)
            domains.append([name, start, start + width, "", "sharp", width, round(float(fold), 3)])

    order = {name: k for k, (name, _) in enumerate(chromosomes)}

    def sorted_named(rows, prefix):
        rows = sorted(rows, key=lambda r: (order[r[0]], r[1]))
        return [(*r[:3], f"{prefix}{k + 1}", *r[4:]) for k, r in enumerate(rows)]

    return {"domains": sorted_named(domains, "domain"), "artefacts": sorted_named(artefacts, "artefact"),
            "cnvs": sorted_named(cnvs, "cnv"), "dips": sorted_named(dips, "dip"), "waves": waves}


def by_chromosome(rows):
    """Rows grouped by their chromosome: with hundreds of thousands of
    scaffolds, a scan of every row for each would take hours."""
    groups = {}
    for row in rows:
        groups.setdefault(row[0], []).append(row)
    return groups


def multiply(track, rows, column):
    """Multiplies the bins that `rows` (of one chromosome) cover by their factor."""
    for row in rows:
        track[row[1] // BIN: -(-row[2] // BIN)] *= row[column]


def correlated_field(rng, bins, sd, length):
    """exp(sd x Z - sd^2 / 2) on `bins` bins, Z Gaussian of unit variance and
    correlation exp(-(d / length)^2): white noise smoothed by a Gaussian kernel
    of sd length / 2, by FFT, cut to the bins and scaled to unit sd."""
    sigma = length / 2 / BIN
    pad = int(math.ceil(5 * sigma))
    size = 1 << int(math.ceil(math.log2(bins + 2 * pad)))
    noise = rng.standard_normal(size)
    frequencies = np.fft.rfftfreq(size)
    smooth = np.fft.irfft(np.fft.rfft(noise) * np.exp(-2 * (math.pi * frequencies * sigma) ** 2), size)
    z = smooth[pad:pad + bins]
    z = z / z.std()
    return np.exp(sd * z - sd * sd / 2)


def intensities(chromosomes, layout, settings, extra_rng):
    """Per chromosome: the background shared by treatment and control, and the
    treatment's (the background times the domains' folds), each times the
    correlated field where there is one."""
    background, treatment = {}, {}
    groups = {kind: by_chromosome(layout[kind]) for kind in ("cnvs", "dips", "artefacts", "domains")}
    for name, length in chromosomes:
        bins = -(-length // BIN)
        centres = (np.arange(bins) + 0.5) * BIN
        periods, phases = layout["waves"][name]
        wave = sum(np.sin(2 * math.pi * centres / p + f) for p, f in zip(periods, phases))
        track = 1.0 + settings.wave_amplitude * wave / np.abs(wave).max()
        for kind in ("cnvs", "dips", "artefacts"):
            multiply(track, groups[kind].get(name, []), 4)
        # The last bin is only partly on the chromosome.
        track[-1] *= (length - (bins - 1) * BIN) / BIN
        background[name] = track
        fold = np.ones(bins)
        multiply(fold, groups["domains"].get(name, []), 6)
        treatment[name] = track * fold
        if settings.field_sd > 0:
            length = float(log_uniform(extra_rng, *settings.field_length))
            field = correlated_field(extra_rng, bins, settings.field_sd, length)
            treatment[name] = treatment[name] * field
            if settings.field_shared:
                background[name] = track * field
    return background, treatment


def write_bam(path, chromosomes, intensity, reads, dispersion, rng, prefix, threads):
    """Draws the fragments of every bin and writes their reads, sorted."""
    total = sum(float(t.sum()) for t in intensity.values())
    header = "".join(f"@SQ\tSN:{name}\tLN:{length}\n" for name, length in chromosomes)
    sequence = "N" * READ_LENGTH
    view = subprocess.Popen(["samtools", "view", "--no-PG", "-b", "-@", str(threads), "-o", path, "-"],
                            stdin=subprocess.PIPE)
    written = 0
    try:
        view.stdin.write(("@HD\tVN:1.6\tSO:coordinate\n" + header).encode())
        for name, length in chromosomes:
            mu = intensity[name] * (reads / total)
            shape = 1.0 / dispersion
            counts = rng.poisson(rng.gamma(shape, mu / shape))
            bins = np.repeat(np.arange(counts.size, dtype=np.int64), counts)
            centres = bins * BIN + rng.integers(0, BIN, bins.size)
            fragments = np.rint(rng.normal(FRAGMENT_MEAN, FRAGMENT_SD, bins.size)).astype(np.int64)
            fragments = np.clip(fragments, READ_LENGTH + 1, 3 * FRAGMENT_MEAN)
            reverse = rng.random(bins.size) < 0.5
            left = centres - fragments // 2
            starts = np.where(reverse, left + fragments - READ_LENGTH, left)
            starts = np.clip(starts, 0, length - READ_LENGTH)
            order = np.argsort(starts, kind="stable")
            starts, reverse = starts[order] + 1, reverse[order]
            flags = np.where(reverse, 16, 0)
            for lo in range(0, starts.size, CHUNK):
                s, f = starts[lo:lo + CHUNK].tolist(), flags[lo:lo + CHUNK].tolist()
                text = "".join(f"{prefix}{written + k}\t{flag}\t{name}\t{pos}\t60\t{READ_LENGTH}M\t*\t0\t0\t"
                               f"{sequence}\t*\n" for k, (pos, flag) in enumerate(zip(s, f)))
                view.stdin.write(text.encode())
                written += len(s)
    finally:
        view.stdin.close()
        status = view.wait()
    if status != 0:
        sys.exit(f"simulate.py: samtools view failed on {path} (status {status})")
    subprocess.run(["samtools", "index", "-@", str(threads), path], check=True)
    return written


def write_bed(path, rows, header):
    with open(path, "w") as out:
        out.write("#" + "\t".join(header) + "\n")
        for row in rows:
            out.write("\t".join(str(v) for v in row) + "\n")


def main():
    arguments = parse_arguments()
    os.makedirs(arguments.outdir, exist_ok=True)
    root = np.random.SeedSequence(arguments.seed)
    layout_rng, treatment_rng, control_rng = (np.random.default_rng(s) for s in root.spawn(3))
    # The nuisances' draws: a stream after the three of the default genome.
    extra_rng = np.random.default_rng(root.spawn(1)[0])
    if arguments.sizes:
        chromosomes = sizes_file(arguments.sizes)
    elif arguments.scaffolds:
        chromosomes = scaffold_lengths(layout_rng, int(arguments.genome_mb * 1e6), arguments.scaffolds)
    else:
        chromosomes = chromosome_lengths(layout_rng, int(arguments.genome_mb * 1e6))
    layout = design(chromosomes, layout_rng, arguments, extra_rng)
    background, treatment = intensities(chromosomes, layout, arguments, extra_rng)

    out = lambda name: os.path.join(arguments.outdir, name)  # noqa: E731
    with open(out("genome.sizes"), "w") as sizes:
        sizes.writelines(f"{name}\t{length}\n" for name, length in chromosomes)
    write_bed(out("truth.bed"), layout["domains"],
              ["chrom", "start", "end", "name", "strength", "width", "fold"])
    write_bed(out("cnv.bed"), layout["cnvs"], ["chrom", "start", "end", "name", "fold"])
    write_bed(out("artefacts.bed"), layout["artefacts"], ["chrom", "start", "end", "name", "fold"])
    write_bed(out("dips.bed"), layout["dips"], ["chrom", "start", "end", "name", "factor"])

    written = {"treatment": write_bam(out("treatment.bam"), chromosomes, treatment, arguments.reads,
                                      arguments.dispersion, treatment_rng, "t", arguments.threads)}
    if arguments.control:
        control_reads = arguments.control_reads or arguments.reads
        written["control"] = write_bam(out("control.bam"), chromosomes, background, control_reads,
                                       arguments.dispersion, control_rng, "c", arguments.threads)
    genome_bp = sum(n for _, n in chromosomes)
    domain_bp = sum(d[2] - d[1] for d in layout["domains"])
    settings = {
        "seed": arguments.seed, "genome_bp": genome_bp, "bin_size": BIN,
        "reads_expected": arguments.reads, "reads_written": written,
        "dispersion": arguments.dispersion, "read_length": READ_LENGTH,
        "fragment_mean": FRAGMENT_MEAN, "fragment_sd": FRAGMENT_SD,
        "domains": len(layout["domains"]), "domain_bp": domain_bp,
        "domain_share": domain_bp / genome_bp,
        "weak_fold": WEAK_FOLD, "strong_fold": STRONG_FOLD,
        "cnv_blocks": len(layout["cnvs"]), "artefact_blocks": len(layout["artefacts"]),
        "dip_stretches": len(layout["dips"]), "wave_amplitude": arguments.wave_amplitude,
    }
    # The nuisances' settings only where one is not the default's: the default
    # genome's record stays as it was.
    nuisances = {"control_reads": arguments.control_reads,
                 "wave_periods": list(arguments.wave_periods) if arguments.wave_periods != WAVE_PERIODS else None,
                 "field_sd": arguments.field_sd or None,
                 "field_length": list(arguments.field_length) if arguments.field_sd else None,
                 "field_shared": arguments.field_shared or None,
                 "domain_widths": (list(arguments.domain_widths)
                                   if arguments.domain_widths != (DOMAIN_MIN, DOMAIN_MAX) else None),
                 "domain_share_asked": arguments.domain_share if arguments.domain_share != DOMAIN_SHARE else None,
                 "sharp_share": arguments.sharp_share or None,
                 "sharp_peaks": sum(d[4] == "sharp" for d in layout["domains"]) or None}
    settings.update({k: v for k, v in nuisances.items() if v is not None})
    with open(out("simulation.json"), "w") as record:
        json.dump(settings, record, indent=1)
        record.write("\n")
    print(f"simulate.py: {genome_bp} bp in {len(chromosomes)} chromosomes, {len(layout['domains'])} "
          f"domains ({100 * domain_bp / genome_bp:.2f} %), reads {written}", file=sys.stderr)


if __name__ == "__main__":
    main()

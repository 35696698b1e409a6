#!/usr/bin/env python3
"""Writes a simulated genome of human size for timing the workflow: the 24
chromosomes at the lengths of the human reference (GRCh38), 200 bp bins
(15.5 million in all), and two samples:

- reads: single-end reads of 50 bp (either strand, from 150 bp fragments) in a
  sorted BAM, made by samtools (Debian package samtools), binned by tesselbin
  and run by tessel (the example's parameter file: background rate 0.1 and
  foreground rate 5 fragments a bin);
- contrast: a treatment and a control bedGraph, gzipped, the way coverage tools
  write them (adjacent bins of equal value merged, zero bins left out), run by
  tesselminus on their difference (background rate 0.05 in both, foreground
  rates 5 and 0.5).

Foreground stretches alternate with background gaps (geometric, means 16 and
279 bins). Next to the data: genome.sizes, both parameter files and
config.yaml for the workflow (run from FOLDER). Fixed seed, gzip headers
without time stamps, no @PG line: the files are the same on every run with
the same samtools. About 40 MB, written in about a minute.

    bench/simulated-genome.py [FOLDER]      (default /tmp/tessel-genome)
"""
import contextlib
import gzip
import math
import os
import random
import subprocess
import sys

BIN_SIZE = 200
# The lengths of the human reference (GRCh38), as bench/truth/simulate.py --sizes reads them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "human.sizes")) as sizes:
    CHROMOSOMES = [(name, int(length)) for name, length in (line.split() for line in sizes)]
MEAN_GAP_BINS, MEAN_STRETCH_BINS = 279, 16
FRAGMENT, READ = 150, 50
# tessel: background rate 279/2790, foreground rate 50/10, stretches of 800 bp.
TESSEL_PARAMETERS = "279\n50\n10\n2000\n0\n1\n"
# tesselminus: foreground rates 50/10 and 5/10, background rate 139.5/2790.
TESSELMINUS_PARAMETERS = "10\n50000000\n5000000\n139500000\n0\n1\n2000\n"


def geometric(rng, mean):
    """Lengths 1, 2, ... with the given mean."""
    return 1 + int(math.log(1.0 - rng.random()) / math.log(1.0 - 1.0 / mean))


def poisson(rng, rate):
    limit, k, product = math.exp(-rate), 0, rng.random()
    while product > limit:
        k += 1
        product *= rng.random()
    return k


def nonzero_poisson(rng, rate):
    """A Poisson value drawn on the condition that it is not 0 (inverse CDF)."""
    u = rng.random() * (1.0 - math.exp(-rate))
    k, term = 1, rate * math.exp(-rate)
    total = term
    while total < u:
        k += 1
        term *= rate / k
        total += term
    return k


def stretches(rng, bins):
    """(start, end) of the foreground stretches of one chromosome."""
    position = geometric(rng, MEAN_GAP_BINS)
    while position < bins:
        end = min(bins, position + geometric(rng, MEAN_STRETCH_BINS))
        yield position, end
        position = end + geometric(rng, MEAN_GAP_BINS)


def values(rng, bins, foreground, foreground_rate, background_rate):
    """(bin, value) of the nonzero bins of one chromosome, in bin order: every
    foreground bin drawn, and between them the nonzero background bins found by
    geometric gaps."""
    chance = 1.0 - math.exp(-background_rate)
    position = 0
    for start, end in foreground + [(bins, bins)]:
        position += geometric(rng, 1.0 / chance) - 1
        while position < start:
            yield position, nonzero_poisson(rng, background_rate)
            position += geometric(rng, 1.0 / chance)
        for index in range(start, end):
            value = poisson(rng, foreground_rate)
            if value:
                yield index, value
        position = end


def bedgraph_lines(chrom, length, pairs):
    """Intervals of equal value over adjacent bins merged, ends clipped to the length."""
    run_start = run_end = run_value = None
    for index, value in pairs:
        if run_value == value and index == run_end:
            run_end += 1
            continue
        if run_value is not None:
            yield f"{chrom}\t{run_start * BIN_SIZE}\t{min(run_end * BIN_SIZE, length)}\t{run_value}\n"
        run_start, run_end, run_value = index, index + 1, value
    if run_value is not None:
        yield f"{chrom}\t{run_start * BIN_SIZE}\t{min(run_end * BIN_SIZE, length)}\t{run_value}\n"


def reads(rng, chrom, length, pairs):
    """SAM lines of one chromosome, sorted: a fragment per unit of each bin's
    value, its centre in the bin, read from either end."""
    alignments = []
    for index, value in pairs:
        for _ in range(value):
            start = index * BIN_SIZE + rng.randrange(BIN_SIZE) - FRAGMENT // 2
            start = max(0, min(start, length - FRAGMENT))
            reverse = rng.random() < 0.5
            alignments.append((start + FRAGMENT - READ if reverse else start, 16 if reverse else 0))
    alignments.sort()
    return (f"{chrom}.{number}\t{flag}\t{chrom}\t{position + 1}\t60\t{READ}M\t*\t0\t0\t*\t*\n"
            for number, (position, flag) in enumerate(alignments))


def sample_files(folder, rng):
    """The BAM and the two bedGraphs, chromosome by chromosome; each
    chromosome's stretches are shared by the samples, as in one cell type."""
    rates = {"treatment": (5.0, 0.05), "control": (0.5, 0.05)}
    with contextlib.ExitStack() as files:
        samtools = subprocess.Popen(
            ["samtools", "view", "--no-PG", "-b", "-o", os.path.join(folder, "reads.bam"), "-"],
            stdin=subprocess.PIPE, text=True)
        files.callback(samtools.wait)
        files.callback(samtools.stdin.close)
        samtools.stdin.write("@HD\tVN:1.6\tSO:coordinate\n" + "".join(
            f"@SQ\tSN:{chrom}\tLN:{length}\n" for chrom, length in CHROMOSOMES))
        outputs = {}
        for name in rates:
            raw = files.enter_context(open(os.path.join(folder, f"{name}.bedgraph.gz"), "wb"))
            outputs[name] = files.enter_context(
                gzip.GzipFile(filename="", mode="wb", mtime=0, fileobj=raw))
        for chrom, length in CHROMOSOMES:
            bins = -(-length // BIN_SIZE)
            foreground = list(stretches(rng, bins))
            samtools.stdin.writelines(reads(rng, chrom, length, values(rng, bins, foreground, 5.0, 0.1)))
            for name, (foreground_rate, background_rate) in rates.items():
                pairs = values(rng, bins, foreground, foreground_rate, background_rate)
                outputs[name].write("".join(bedgraph_lines(chrom, length, pairs)).encode())
    if samtools.returncode != 0:
        sys.exit("simulated-genome.py: samtools could not write reads.bam")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tessel-genome"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "genome.sizes"), "w") as out:
        out.writelines(f"{chrom}\t{length}\n" for chrom, length in CHROMOSOMES)
    with open(os.path.join(folder, "tessel.params"), "w") as out:
        out.write(TESSEL_PARAMETERS)
    with open(os.path.join(folder, "tesselminus.params"), "w") as out:
        out.write(TESSELMINUS_PARAMETERS)
    sample_files(folder, random.Random(20261220))
    with open(os.path.join(folder, "config.yaml"), "w") as out:
        out.write(
            "# The simulated genome of bench/simulated-genome.py; run from this folder.\n"
            "bin_size: 200\n"
            "sizes: genome.sizes\n"
            'frozen_time: "2026-01-01 00:00:00"\n'
            "output: results\n"
            "samples:\n"
            "  reads:\n"
            "    bam: reads.bam\n"
            "    fragment_length: 150\n"
            "    parameters: tessel.params\n"
            "  contrast:\n"
            "    treatment: treatment.bedgraph.gz\n"
            "    control: control.bedgraph.gz\n"
            "    parameters: tesselminus.params\n")


if __name__ == "__main__":
    main()

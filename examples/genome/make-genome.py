#!/usr/bin/env python3
"""Writes the example genome of the workflow: three chromosomes of 200 bp bins
(a few thousand bins each, two of them ending in a partial bin), two count
samples and one treatment/control pair, as genome-wide bedGraphs the way
coverage tools write them: adjacent bins of equal value merged into one
interval, the last interval of a chromosome ending at its length.

- sampleA.bedgraph.gz: gzipped, a track line first, zero bins left out;
- sampleB.bedgraph: plain, a comment line first, zero intervals written out,
  and no records at all on chr10 (that chromosome is run with no records);
- treatment.bedgraph.gz and control.bedgraph.gz: the pair whose per-bin
  difference the sample `contrast` is run on, zero bins left out.

Fixed seed and gzip headers without time stamps or names: the files are the
same on every run."""
import gzip
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
BIN_SIZE = 200
CHROMOSOMES = [("chr1", 999_901), ("chr2", 700_000), ("chr10", 450_123)]
# Foreground stretches in bins, per chromosome; the last one of chr10 reaches
# its partial last bin.
STRETCHES = {
    "chr1": [(600, 660), (1500, 1580), (2900, 2940), (4100, 4230)],
    "chr2": [(300, 390), (2000, 2060)],
    "chr10": [(800, 870), (2200, 2251)],
}


def poisson(rng, rate):
    limit, k, product = math.exp(-rate), 0, rng.random()
    while product > limit:
        k += 1
        product *= rng.random()
    return k


def bins(length):
    return -(-length // BIN_SIZE)


def foreground(chrom, i):
    return any(start <= i < end for start, end in STRETCHES[chrom])


def draw(rng, foreground_rate, background_rate):
    """Per chromosome, one value per bin."""
    return {
        chrom: [poisson(rng, foreground_rate if foreground(chrom, i) else background_rate)
                for i in range(bins(length))]
        for chrom, length in CHROMOSOMES
    }


def intervals(values, length, keep_zeros):
    """bedGraph intervals of one chromosome: runs of equal value merged."""
    run_start = 0
    for i in range(1, len(values) + 1):
        if i < len(values) and values[i] == values[run_start]:
            continue
        if values[run_start] or keep_zeros:
            yield run_start * BIN_SIZE, min(i * BIN_SIZE, length), values[run_start]
        run_start = i


def bedgraph(header, values, keep_zeros=False, skip=()):
    lines = [header] if header else []
    for chrom, length in CHROMOSOMES:
        if chrom in skip:
            continue
        for start, end, value in intervals(values[chrom], length, keep_zeros):
            lines.append(f"{chrom}\t{start}\t{end}\t{value}")
    return "".join(line + "\n" for line in lines).encode()


def write(name, data, compress=False):
    with open(os.path.join(HERE, name), "wb") as out:
        if compress:
            with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0) as packed:
                packed.write(data)
        else:
            out.write(data)


def main():
    rng = random.Random(20260101)
    write("genome.sizes",
          "".join(f"{chrom}\t{length}\n" for chrom, length in CHROMOSOMES).encode())
    write("sampleA.bedgraph.gz",
          bedgraph("track type=bedGraph name=sampleA", draw(rng, 5.0, 0.1)), compress=True)
    write("sampleB.bedgraph",
          bedgraph("# sampleB, 200 bp bins", draw(rng, 4.0, 0.2), keep_zeros=True,
                   skip={"chr10"}))
    write("treatment.bedgraph.gz", bedgraph(None, draw(rng, 6.0, 1.0)), compress=True)
    write("control.bedgraph.gz", bedgraph(None, draw(rng, 1.0, 1.0)), compress=True)
    # tessel: background rate 279/2790 = 0.1, foreground rate 50/10 = 5,
    # stretches of 2000 bp (capped to 800 bp, 4 bins), multiplier 1.
    write("tessel.params", b"279\n50\n10\n2000\n0\n1\n")
    # tesselminus: foreground rates 6 and 1, background rate 1, enter 10/2790.
    write("tesselminus.params", b"10\n60000000\n10000000\n2790000000\n0\n1\n2000\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the alignment files of the example genome (examples/genome/) from
simulated reads, made into BAM by samtools (Debian package samtools):

- reads.bam: one sample of single-end reads (50 bp, either strand) from
  150 bp fragments, at 5 fragments a 200 bp bin in the foreground stretches of
  make-genome.py and 0.1 elsewhere; besides them a few duplicates, reads of
  mapping quality 0 and unmapped reads, which the filters drop;
- treatment.bam and control.bam: the pair of the sample contrast_reads, at 6
  and 1 fragments a bin in the treatment's stretches, 1 a bin elsewhere and
  in the control.

Fixed seed, sorted by position, no @PG lines: the files are the same on every
run with the same samtools.

    examples/genome/make-reads.py"""
import os
import random
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
genome = __import__("make-genome")  # the chromosomes and stretches of the bedGraph example

FRAGMENT = 150
READ = 50


def fragments(rng, foreground_rate, background_rate):
    """(chrom, fragment start) of every fragment, the fragment's centre in its bin."""
    for chrom, length in genome.CHROMOSOMES:
        for index in range(genome.bins(length)):
            rate = foreground_rate if genome.foreground(chrom, index) else background_rate
            for _ in range(genome.poisson(rng, rate)):
                centre = index * genome.BIN_SIZE + rng.randrange(genome.BIN_SIZE)
                start = centre - FRAGMENT // 2
                if 0 <= start and start + FRAGMENT <= length:
                    yield chrom, start


def records(rng, foreground_rate, background_rate, extras):
    """SAM records of one read per fragment; with extras, duplicates of some,
    reads of mapping quality 0, and unmapped reads."""
    lines = []
    for number, (chrom, start) in enumerate(fragments(rng, foreground_rate, background_rate)):
        reverse = rng.random() < 0.5
        position = start + FRAGMENT - READ if reverse else start
        flag, mapq = (16 if reverse else 0), 60
        if extras and number % 40 == 0:
            mapq = 0
        lines.append((chrom, position, f"r{number}", flag, mapq))
        if extras and number % 25 == 0:
            lines.append((chrom, position, f"r{number}d", flag | 1024, mapq))
    order = {chrom: i for i, (chrom, _) in enumerate(genome.CHROMOSOMES)}
    lines.sort(key=lambda line: (order[line[0]], line[1], line[2]))
    text = [f"{name}\t{flag}\t{chrom}\t{position + 1}\t{mapq}\t{READ}M\t*\t0\t0\t*\t*"
            for chrom, position, name, flag, mapq in lines]
    if extras:
        text += [f"u{i}\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*" for i in range(20)]
    return text


def write_bam(name, lines):
    header = ["@HD\tVN:1.6\tSO:coordinate"] + [f"@SQ\tSN:{chrom}\tLN:{length}"
                                               for chrom, length in genome.CHROMOSOMES]
    sam = "".join(line + "\n" for line in header + lines)
    subprocess.run(["samtools", "view", "--no-PG", "-b", "-o", os.path.join(HERE, name), "-"],
                   input=sam.encode(), check=True)


def main():
    rng = random.Random(20260102)
    write_bam("reads.bam", records(rng, 5.0, 0.1, extras=True))
    write_bam("treatment.bam", records(rng, 6.0, 1.0, extras=False))
    write_bam("control.bam", records(rng, 1.0, 1.0, extras=False))


if __name__ == "__main__":
    main()

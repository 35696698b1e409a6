#!/usr/bin/env python3
"""Writes the alignment files of the two-condition example (examples/conditions/)
from simulated reads, made into BAM by samtools (Debian package samtools): a
mark in conditions wt and treated, two ChIP replicates each (wt1, wt2,
treated1, treated2) and an input each (wt-input, treated-input), over two
chromosomes of 600 and 400 kb. Every library has 3 fragments a 1 kb bin of
background, times its own depth; in its domains, times the domain's
enrichment and the replicate's own efficiency. The domains (domains.bed
lists them): shared by both conditions, lost in treated, gained in treated;
and one artefact of wt1 alone, which its input does not share and which
calls no domain.

Fixed seed, sorted by position, no @PG lines: the files are the same on every
run with the same samtools.

    examples/conditions/make-conditions.py"""
import math
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMOSOMES = [("chrA", 600_000), ("chrB", 400_000)]
BIN = 1000
FRAGMENT = 150
READ = 50
BACKGROUND = 3.0
# chrom, start, end, class, enrichment
DOMAINS = [
    ("chrA", 60_000, 140_000, "shared", 4.0),
    ("chrA", 250_000, 310_000, "lost", 4.0),
    ("chrA", 420_000, 470_000, "gained", 5.0),
    ("chrB", 50_000, 120_000, "shared", 2.5),
    ("chrB", 200_000, 260_000, "gained", 3.0),
    ("chrB", 320_000, 360_000, "lost", 5.0),
]
ARTEFACT = ("chrA", 530_000, 545_000, "artefact", 12.0)
# name, condition, depth, efficiency
CHIPS = [("wt1", "wt", 1.0, 1.0), ("wt2", "wt", 1.3, 0.85), ("treated1", "treated", 0.9, 1.1),
         ("treated2", "treated", 1.2, 0.9)]


def poisson(rng, rate):
    """Knuth's draw: the rates here are small."""
    limit, k, product = math.exp(-rate), 0, rng.random()
    while product > limit:
        k += 1
        product *= rng.random()
    return k


def enrichment(chrom, position, condition, library):
    fold = 1.0
    for c, start, end, kind, strength in DOMAINS:
        if c == chrom and start <= position < end:
            held = kind == "shared" or (kind == "lost") == (condition == "wt")
            if held:
                fold *= strength
    c, start, end, _, strength = ARTEFACT
    if library == "wt1" and c == chrom and start <= position < end:
        fold *= strength
    return fold


def records(rng, library, condition, depth, efficiency, chip):
    lines = []
    for chrom, length in CHROMOSOMES:
        for start in range(0, length, BIN):
            fold = enrichment(chrom, start, condition, library) if chip else 1.0
            rate = BACKGROUND * depth * (1 + (fold - 1) * efficiency)
            for _ in range(poisson(rng, rate)):
                centre = start + rng.randrange(BIN)
                first = centre - FRAGMENT // 2
                if 0 <= first and first + FRAGMENT <= length:
                    reverse = rng.random() < 0.5
                    lines.append((chrom, first + FRAGMENT - READ if reverse else first, 16 if reverse else 0))
    order = {chrom: i for i, (chrom, _) in enumerate(CHROMOSOMES)}
    lines.sort(key=lambda line: (order[line[0]], line[1], line[2]))
    return [f"r{n}\t{flag}\t{chrom}\t{position + 1}\t60\t{READ}M\t*\t0\t0\t*\t*"
            for n, (chrom, position, flag) in enumerate(lines)]


def write_bam(name, lines):
    header = ["@HD\tVN:1.6\tSO:coordinate"] + [f"@SQ\tSN:{chrom}\tLN:{length}" for chrom, length in CHROMOSOMES]
    sam = "".join(line + "\n" for line in header + lines)
    subprocess.run(["samtools", "view", "--no-PG", "-b", "-o", os.path.join(HERE, name), "-"],
                   input=sam.encode(), check=True)


def main():
    rng = random.Random(20270103)
    for name, condition, depth, efficiency in CHIPS:
        write_bam(f"{name}.bam", records(rng, name, condition, depth, efficiency, True))
    for condition in ("wt", "treated"):
        write_bam(f"{condition}-input.bam", records(rng, condition, condition, 1.0, 1.0, False))
    with open(os.path.join(HERE, "domains.bed"), "w") as out:
        for chrom, start, end, kind, strength in DOMAINS + [ARTEFACT]:
            out.write(f"{chrom}\t{start}\t{end}\t{kind}\t{strength:g}\n")


if __name__ == "__main__":
    main()

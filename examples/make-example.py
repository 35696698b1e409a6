#!/usr/bin/env python3
"""Writes the bundled example: one chromosome of 5000 bins of 200 bp with four
foreground stretches, as read counts (counts.txt) and as differences of a
treatment and a control count (differences.txt), with a parameter file for
each program. Only bins with a nonzero value are written. Fixed seed: the files
are the same on every run."""
import math
import os
import random

BINS = 5000
STRETCHES = [(600, 660), (1500, 1580), (2900, 2940), (4100, 4230)]
HERE = os.path.dirname(os.path.abspath(__file__))


def poisson(rng, rate):
    limit, k, product = math.exp(-rate), 0, rng.random()
    while product > limit:
        k += 1
        product *= rng.random()
    return k


def foreground(i):
    return any(start <= i < end for start, end in STRETCHES)


def main():
    rng = random.Random(20261220)
    with open(os.path.join(HERE, "counts.txt"), "w") as counts:
        counts.write("bin\tcount\n")
        for i in range(BINS):
            k = poisson(rng, 5.0 if foreground(i) else 0.1)
            if k:
                counts.write(f"{i}\t{k}\n")
    with open(os.path.join(HERE, "differences.txt"), "w") as differences:
        differences.write("bin\tdifference\n")
        for i in range(BINS):
            treatment = poisson(rng, 6.0 if foreground(i) else 1.0)
            control = poisson(rng, 1.0)
            if treatment != control:
                differences.write(f"{i}\t{treatment - control}\n")
    # tessel: background rate 279/2790 = 0.1, foreground rate 50/10 = 5,
    # stretches of 2000 bp (capped to 800 bp, 4 bins), multiplier 1.
    with open(os.path.join(HERE, "tessel.params"), "w") as params:
        params.write("279\n50\n10\n2000\n0\n1\n")
    # tesselminus: foreground rates 6 and 1, background rate 1, enter 10/2790.
    with open(os.path.join(HERE, "tesselminus.params"), "w") as params:
        params.write("10\n60000000\n10000000\n2790000000\n0\n1\n2000\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Turns the per-base coverage of one labelled set into what each caller reads.

    bench/labels/coverage.py SETDIR OUTDIR

SETDIR holds <sample>.coverage.bedGraph.gz and <sample>.labels.bed (see
/work/shared/labels/README.md). Every caller sees the same stretch and the
same reads:

- the span: from the first coverage interval's start, rounded down to a
  multiple of 1 kb (the offset), to the last interval's end; the chromosome of
  every caller's input is that span alone (its position 0 is the offset), so
  that no fit or threshold weighs the megabases without data around it;
- the read length: the most common length of isolated runs of coverage 1
  (a lone read between zeros) over the set's samples;
- the reads in a 200 bp bin: the bin's summed coverage / read length,
  rounded to the nearest whole number (halves up); 1 kb bins add five of them.

Writes OUTDIR/<sample>/: span.tsv (chrom, offset, length, read length),
sizes.txt, counts200.bedGraph and counts1000.bedGraph (the reads of the bins
that have any, on their grid), coverage.bedGraph (the pile-up on the span),
lambda.bedGraph (the span's mean coverage, MACS2's flat background),
signal/<sample>_<chrom>_signal.txt (ChromHMM's signal format of the 200 bp
reads) and labels.bed (as given, in the labels' coordinates).
"""
import collections
import glob
import gzip
import os
import shutil
import sys

import numpy as np

BIN = 200
COARSE = 1000


def coverage_rows(path):
    chrom, rows = None, []
    with gzip.open(path, "rt") as lines:
        for line in lines:
            if not line.strip() or line.startswith(("#", "track", "browser")):
                continue
            c, s, e, v = line.split()[:4]
            if chrom not in (None, c):
                sys.exit(f"coverage.py: {path}: two chromosomes ({chrom}, {c}); one a track expected")
            chrom = c
            rows.append((int(s), int(e), float(v)))
    return chrom, rows


def lone_read_lengths(rows):
    lengths = collections.Counter()
    for (s0, e0, v0), (s1, e1, v1), (s2, e2, v2) in zip(rows, rows[1:], rows[2:]):
        if v0 == 0 and v1 == 1 and v2 == 0 and e0 == s1 and e1 == s2:
            lengths[e1 - s1] += 1
    return lengths


def write_bedgraph(path, chrom, counts, size, length):
    with open(path, "w") as out:
        for k in np.flatnonzero(counts):
            out.write(f"{chrom}\t{k * size}\t{min((k + 1) * size, length)}\t{int(counts[k])}\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bench/labels/coverage.py SETDIR OUTDIR")
    setdir, outdir = sys.argv[1:]
    tracks = sorted(glob.glob(os.path.join(setdir, "*.coverage.bedGraph.gz")))
    if not tracks:
        sys.exit(f"coverage.py: no *.coverage.bedGraph.gz in {setdir}")
    loaded = {os.path.basename(t)[: -len(".coverage.bedGraph.gz")]: coverage_rows(t) for t in tracks}
    lengths = sum((lone_read_lengths(rows) for _, rows in loaded.values()), collections.Counter())
    if not lengths:
        sys.exit(f"coverage.py: {setdir}: no lone read to tell the read length from")
    read_length = lengths.most_common(1)[0][0]
    for sample, (chrom, rows) in loaded.items():
        folder = os.path.join(outdir, sample)
        os.makedirs(os.path.join(folder, "signal"), exist_ok=True)
        offset = rows[0][0] // COARSE * COARSE
        length = rows[-1][1] - offset
        depth = np.zeros(length)
        for s, e, v in rows:
            depth[s - offset:e - offset] = v
        bins = -(-length // BIN)
        padded = np.zeros(bins * BIN)
        padded[:length] = depth
        counts = np.floor(padded.reshape(bins, BIN).sum(axis=1) / read_length + 0.5).astype(np.int64)
        coarse = np.add.reduceat(counts, np.arange(0, bins, COARSE // BIN))
        with open(os.path.join(folder, "span.tsv"), "w") as out:
            out.write(f"{chrom}\t{offset}\t{length}\t{read_length}\n")
        with open(os.path.join(folder, "sizes.txt"), "w") as out:
            out.write(f"{chrom}\t{length}\n")
        write_bedgraph(os.path.join(folder, "counts200.bedGraph"), chrom, counts, BIN, length)
        write_bedgraph(os.path.join(folder, "counts1000.bedGraph"), chrom, coarse, COARSE, length)
        with open(os.path.join(folder, "coverage.bedGraph"), "w") as out:
            out.writelines(f"{chrom}\t{s - offset}\t{e - offset}\t{v:g}\n" for s, e, v in rows if v > 0)
        with open(os.path.join(folder, "lambda.bedGraph"), "w") as out:
            out.write(f"{chrom}\t0\t{length}\t{depth.mean():.6f}\n")
        with open(os.path.join(folder, "signal", f"{sample}_{chrom}_signal.txt"), "w") as out:
            out.write(f"{sample}\t{chrom}\nmark\n")
            out.write("\n".join(str(int(c)) for c in counts) + "\n")
        shutil.copyfile(os.path.join(setdir, f"{sample}.labels.bed"), os.path.join(folder, "labels.bed"))
        print(f"coverage.py: {sample}: {chrom}:{offset}-{offset + length}, read length {read_length}, "
              f"{int(counts.sum())} reads in {bins} bins", file=sys.stderr)


if __name__ == "__main__":
    main()

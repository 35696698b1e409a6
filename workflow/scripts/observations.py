#!/usr/bin/env python3
"""Writes one observation file per chromosome (lines "bin<TAB>value") from a
genome-wide bedGraph, or from a treatment and a control bedGraph whose
difference (treatment - control) is taken per bin. Every chosen chromosome gets
a file, an empty one when the input has no record on it. A refused input ends
the script with one line on standard error and status 1."""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
from genomefiles import INTEGER, BinReader, Refusal, read_sizes  # noqa: E402

BATCH = 65536  # lines held per chromosome before they are appended to its file


class ChromosomeFiles:
    """One file per chromosome, all created empty at the start and appended to
    in batches, so that no more than one file is open at a time however many
    chromosomes (or scaffolds) the genome has."""

    def __init__(self, folder, chromosomes):
        self.folder, self.pending = folder, {chrom: [] for chrom in chromosomes}
        os.makedirs(folder, exist_ok=True)
        for chrom in chromosomes:
            open(self.path(chrom), "w").close()

    def path(self, chrom):
        return os.path.join(self.folder, chrom + ".txt")

    def add(self, chrom, line):
        lines = self.pending[chrom]
        lines.append(line)
        if len(lines) >= BATCH:
            self.flush(chrom)

    def flush(self, chrom):
        with open(self.path(chrom), "a") as out:
            out.writelines(self.pending[chrom])
        self.pending[chrom] = []

    def close(self):
        for chrom in self.pending:
            self.flush(chrom)


def split(reader, bedgraph, files):
    for chrom, index, value in reader.bins(bedgraph):
        files.add(chrom, f"{index}\t{value}\n")
    files.close()


def read_bins(path):
    values = {}
    with open(path) as lines:
        for line in lines:
            index, value = line.split("\t")
            values[int(index)] = value.rstrip("\n")
    return values


def difference(treatment, control):
    """Exact for integer values (the usual counts); otherwise the difference of
    the two doubles, written so that it reads back as the same double."""
    if INTEGER.fullmatch(treatment) and INTEGER.fullmatch(control):
        return str(int(treatment) - int(control))
    return repr(float(treatment) - float(control))


def subtract(treatment, control, files, chromosomes):
    """Per chromosome (one chromosome in memory at a time), the difference of
    every bin that either input gives, in bin order; a difference of 0 is left
    out like a zero value."""
    for chrom in chromosomes:
        first, second = read_bins(treatment.path(chrom)), read_bins(control.path(chrom))
        for index in sorted(first.keys() | second.keys()):
            value = difference(first.get(index, "0"), second.get(index, "0"))
            if float(value) != 0:
                files.add(chrom, f"{index}\t{value}\n")
    files.close()


def arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sizes", required=True, help="chromosome sizes file (chrom, length)")
    parser.add_argument("--bin-size", required=True, type=int, help="bin size in bp")
    parser.add_argument("--out", required=True, help="folder of the observation files")
    parser.add_argument("--chromosomes", nargs="+", help="the chromosomes to write (default: all)")
    parser.add_argument("--bedgraph", help="bedGraph of the values")
    parser.add_argument("--treatment", help="bedGraph of the treatment values")
    parser.add_argument("--control", help="bedGraph of the control values")
    options = parser.parse_args()
    if bool(options.bedgraph) == bool(options.treatment and options.control):
        parser.error("give --bedgraph, or --treatment and --control")
    if options.bin_size <= 0:
        parser.error(f"invalid bin size {options.bin_size}")
    return options


def main():
    options = arguments()
    try:
        sizes = read_sizes(options.sizes)
        chromosomes = options.chromosomes or list(sizes)
        for chrom in chromosomes:
            if chrom not in sizes:
                raise Refusal(f"{options.sizes}: chromosome {chrom} is not listed")
        reader = BinReader(sizes, options.sizes, options.bin_size, chromosomes)
        files = ChromosomeFiles(options.out, chromosomes)
        if options.bedgraph:
            split(reader, options.bedgraph, files)
            return 0
        scratch = tempfile.mkdtemp(prefix=".split-", dir=options.out)
        try:
            treatment = ChromosomeFiles(os.path.join(scratch, "treatment"), chromosomes)
            control = ChromosomeFiles(os.path.join(scratch, "control"), chromosomes)
            split(reader, options.treatment, treatment)
            split(reader, options.control, control)
            subtract(treatment, control, files, chromosomes)
        finally:
            shutil.rmtree(scratch)
        return 0
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

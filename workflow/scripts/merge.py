#!/usr/bin/env python3
"""Concatenates per-chromosome BED, broadPeak or bedGraph files, given in the
genome-wide order, onto standard output, with each end clipped to its
chromosome's length: the last bin of a chromosome whose length is not a
multiple of the bin size ends at the chromosome's end, not beyond it, as genome
browsers require. With --name-regions, the regions are named anew fg1, fg2, ...
in the merged order, so that each name is unique genome-wide (tesselregions
numbers the regions of each chromosome from fg1)."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
from genomefiles import Refusal, read_sizes  # noqa: E402


def clipped(line, sizes, where, name=None):
    fields = line.split("\t")
    if len(fields) < 3 or fields[0] not in sizes:
        raise Refusal(f"{where}: not a line of a known chromosome: {line.rstrip()!r}")
    length = sizes[fields[0]]
    if int(fields[2]) > length:
        fields[2] = str(length)
    if name is not None:
        if len(fields) < 4:
            raise Refusal(f"{where}: a region without a name: {line.rstrip()!r}")
        fields[3] = name
    return "\t".join(fields)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sizes", required=True, help="chromosome sizes file (chrom, length)")
    parser.add_argument("--name-regions", action="store_true",
                        help="name the regions fg1, fg2, ... in the merged order")
    parser.add_argument("inputs", nargs="*", help="per-chromosome files, in output order")
    options = parser.parse_args()
    try:
        sizes = read_sizes(options.sizes)
        out = sys.stdout
        regions = 0
        for path in options.inputs:
            with open(path) as lines:
                for number, line in enumerate(lines, 1):
                    name = None
                    if options.name_regions:
                        regions += 1
                        name = f"fg{regions}"
                    out.write(clipped(line, sizes, f"{path} line {number}", name))
        out.flush()
        return 0
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

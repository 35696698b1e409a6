#!/usr/bin/env python3
"""Writes the figures of one sample's runs as a MultiQC custom-content table
(`<sample>_tessel_mqc.tsv`): one header block that MultiQC reads as the
section's configuration, one line of column names, one line for the sample.
Tables of several samples with the same id become one table in the report."""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
from genomefiles import Refusal, numbered_lines, read_sizes  # noqa: E402

SECTION = """\
# id: 'tessel'
# section_name: 'tessel'
# description: 'Foreground regions called by tessel (counts) or tesselminus (differences), per sample, over the chromosomes run.'
# plot_type: 'table'
# pconfig:
#     id: 'tessel_table'
#     namespace: 'tessel'
#     col1_header: 'Sample'
# headers:
#     Program:
#         placement: 10
#         scale: False
#         description: 'The program run on the sample'
#     Records read:
#         placement: 20
#         description: 'Observation records read, summed over the chromosomes'
#         format: '{:,.0f}'
#     Parameters:
#         placement: 30
#         scale: False
#         description: 'The values of the parameter file, in line order'
#     Bins listed:
#         placement: 40
#         description: 'Bins with a foreground probability above 0.01 (the result files)'
#         format: '{:,.0f}'
#     Bins in state 1:
#         placement: 50
#         description: 'Listed bins whose drawn state is foreground'
#         format: '{:,.0f}'
#     Regions:
#         placement: 60
#         description: 'Foreground regions (runs of consecutive bins in state 1)'
#         format: '{:,.0f}'
#     bp covered:
#         placement: 70
#         description: 'Positions inside the regions'
#         format: '{:,.0f}'
#     Median length:
#         placement: 80
#         description: 'Median length of the regions, in bp'
#         suffix: ' bp'
#         format: '{:,.0f}'
#     Genome called:
#         placement: 90
#         description: 'Share of the chromosomes run that lies inside a region'
#         suffix: '%'
#         format: '{:,.3f}'
"""
COLUMNS = ["Program", "Records read", "Parameters", "Bins listed", "Bins in state 1", "Regions",
           "bp covered", "Median length", "Genome called"]
COUNT_LINE = ("There are ", " nonzero counts.")


def records_read(log):
    """N of the program's count line in its console log."""
    for number, line in numbered_lines(log):
        if line.startswith(COUNT_LINE[0]) and line.endswith(COUNT_LINE[1]):
            return int(line[len(COUNT_LINE[0]):-len(COUNT_LINE[1])])
    raise Refusal(f"{log}: no line '{COUNT_LINE[0]}N{COUNT_LINE[1]}'")


def parameters(path, program):
    """The first six (tessel) or seven (tesselminus) lines, as written."""
    wanted = 7 if program == "tesselminus" else 6
    values = [line.strip() for _, line in numbered_lines(path)][:wanted]
    return " ".join(values)


def result_bins(path):
    listed = in_state_1 = 0
    for _, line in numbered_lines(path):
        listed += 1
        in_state_1 += line.split("\t")[1] == "1"
    return listed, in_state_1


def region_lengths(path, length):
    """The lengths of a chromosome's BED regions, the last one clipped to its end."""
    lengths = []
    for _, line in numbered_lines(path):
        fields = line.split("\t")
        lengths.append(min(int(fields[2]), length) - int(fields[1]))
    return lengths


def figures(options):
    sizes = read_sizes(options.sizes)
    records = sum(records_read(log) for log in options.logs)
    listed = in_state_1 = 0
    for path in options.results:
        bins = result_bins(path)
        listed, in_state_1 = listed + bins[0], in_state_1 + bins[1]
    lengths = []
    for chrom, path in zip(options.chromosomes, options.regions):
        lengths += region_lengths(path, sizes[chrom])
    covered = sum(lengths)
    genome = sum(sizes[chrom] for chrom in options.chromosomes)
    median = statistics.median(lengths) if lengths else 0
    return [options.program, records, parameters(options.parameters, options.program), listed,
            in_state_1, len(lengths), covered, f"{median:g}", f"{100 * covered / genome:.6g}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--program", required=True, choices=["tessel", "tesselminus"])
    parser.add_argument("--sizes", required=True, help="chromosome sizes file")
    parser.add_argument("--parameters", required=True, help="the sample's parameter file")
    parser.add_argument("--out", required=True, help="the table to write")
    parser.add_argument("--chromosomes", nargs="+", required=True, help="the chromosomes run")
    parser.add_argument("--logs", nargs="+", required=True, help="console log per chromosome")
    parser.add_argument("--results", nargs="+", required=True, help="result file per chromosome")
    parser.add_argument("--regions", nargs="+", required=True, help="BED per chromosome")
    options = parser.parse_args()
    if not (len(options.chromosomes) == len(options.logs) == len(options.results) == len(options.regions)):
        parser.error("give one log, result file and BED per chromosome")
    try:
        row = figures(options)
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        return 1
    with open(options.out, "w") as out:
        out.write(SECTION)
        out.write("Sample\t" + "\t".join(COLUMNS) + "\n")
        out.write("\t".join(str(field) for field in [options.sample, *row]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

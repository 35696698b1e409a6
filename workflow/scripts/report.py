"""The report step of the workflow (its `script:`): writes the figures of one
sample's runs as a MultiQC custom-content table (`<sample>_tessel_mqc.tsv`):
one header block that MultiQC reads as the section's configuration, one line
of column names, one line for the sample. Tables of several samples with the
same id become one table in the report."""
import statistics
import sys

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


class Refusal(Exception):
    """A run whose files do not give its figures; its text names the file."""


def lines_of(path, encoding="utf-8"):
    with open(path, encoding=encoding) as data:
        return data.read().splitlines()


def records_read(log):
    """N of the program's count line in its console log (tesseldomain's:
    "tesseldomain: <chrom>: <bins> bins (...), <N> records, ...")."""
    for line in lines_of(log):
        if line.startswith(COUNT_LINE[0]) and line.endswith(COUNT_LINE[1]):
            return int(line[len(COUNT_LINE[0]):-len(COUNT_LINE[1])])
        if line.startswith("tesseldomain: ") and " records, " in line:
            return int(line.split(" records, ")[0].rsplit(" ", 1)[1].replace(",", ""))
    raise Refusal(f"{log}: no line '{COUNT_LINE[0]}N{COUNT_LINE[1]}'")


def parameters(path, program):
    """The first six (tessel) or seven (tesselminus) lines, as written (a
    byte-order mark left out)."""
    if program == "tesseldomain":  # name value  # what it is: the named values
        named = (line.split("#", 1)[0].split() for line in lines_of(path, "utf-8-sig"))
        return " ".join(f"{words[0]}={words[1]}" for words in named if len(words) == 2)
    wanted = 7 if program == "tesselminus" else 6
    return " ".join(line.strip() for line in lines_of(path, "utf-8-sig")[:wanted])


def result_bins(path):
    listed = in_state_1 = 0
    for line in lines_of(path):
        listed += 1
        in_state_1 += line.split("\t")[1] == "1"
    return listed, in_state_1


def region_lengths(path, length):
    """The lengths of a chromosome's BED regions, the last one clipped to its end."""
    lengths = []
    for line in lines_of(path):
        fields = line.split("\t")
        lengths.append(min(int(fields[2]), length) - int(fields[1]))
    return lengths


def figures(program, parameter_file, lengths, logs, results, regions):
    """The row of the table; lengths maps each chromosome run to its length, in
    the order of the logs, result files and BEDs."""
    records = sum(records_read(log) for log in logs)
    listed = in_state_1 = 0
    for path in results:
        bins = result_bins(path)
        listed, in_state_1 = listed + bins[0], in_state_1 + bins[1]
    covered_lengths = []
    for length, path in zip(lengths.values(), regions):
        covered_lengths += region_lengths(path, length)
    covered = sum(covered_lengths)
    median = statistics.median(covered_lengths) if covered_lengths else 0
    return [program, records, parameters(parameter_file, program), listed, in_state_1,
            len(covered_lengths), covered, f"{median:g}", f"{100 * covered / sum(lengths.values()):.6g}"]


def write_table(path, sample, row):
    with open(path, "w") as out:
        out.write(SECTION)
        out.write("Sample\t" + "\t".join(COLUMNS) + "\n")
        out.write("\t".join(str(field) for field in [sample, *row]) + "\n")


if __name__ == "__main__":
    job = snakemake  # noqa: F821 (given by Snakemake)
    try:
        row = figures(job.params.program, job.input.parameters, job.params.lengths,
                      job.input.logs, job.input.results, job.input.regions)
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        sys.exit(1)
    write_table(job.output[0], job.wildcards.sample, row)

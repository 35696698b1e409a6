"""The report step of the workflow (its rule's shell command): writes the
figures of one sample's runs as MultiQC custom-content tables. `<sample>_tessel_mqc.tsv`
holds one row for the sample: the model and mode, a few of the model's values
by name, the bins and regions called, and for samples of reads the share of
the kept treatment reads that lie in the regions. `<sample>_tessel_inputs_mqc.tsv` holds
one row for each input file of the sample, from the binning's summary.tsv: the
reads (or bedGraph records) seen, kept and dropped. Each file's first line
names its section, whose header workflow/multiqc_config.yaml holds; tables
of several samples with the same id become one table in the report. A batched
sample gives its batches' files: each log holds the console lines of its
runs one after another, each run folder the result files of its chromosomes,
each BED the regions of its chromosomes."""
import argparse
import bisect
import math
import mmap
import os
import re
import statistics
import subprocess
import sys

from binning_outputs import chromosome_lengths, observation_file, summary_file

# Each table's first line names its section of workflow/multiqc_config.yaml,
# which gives its name, columns and formats.
SECTION = "# id: 'tessel'\n"
COLUMNS = ["Model", "Mode", "Model values", "Bins with reads", "Bins above 0.01", "Bins in regions", "Regions",
           "bp covered", "Median length", "Genome called", "Reads kept", "% reads in regions"]

INPUTS_SECTION = "# id: 'tessel_inputs'\n"
INPUT_COLUMNS = ["File", "Seen", "Kept", "Dropped"]

# The value of each line of an observation file.
VALUE = re.compile(rb"\t(-?\d+)")

COUNT_LINE = ("There are ", " nonzero counts.")
# The significant digits of the model's values in a row: enough to compare
# samples in one short cell.
SHOWN_DIGITS = 3


class Refusal(Exception):
    """A run whose files do not give its figures; its text names the file."""


def lines_of(path, encoding="utf-8"):
    with open(path, encoding=encoding) as data:
        return data.read().splitlines()


def records_read(log):
    """N of the program's count line in its console log (tesseldomain's:
    "tesseldomain: <chrom>: <bins> bins (...), <N> records, ..."), summed
    over the runs of a batch's log."""
    records, found = 0, False
    for line in lines_of(log):
        if line.startswith(COUNT_LINE[0]) and line.endswith(COUNT_LINE[1]):
            records, found = records + int(line[len(COUNT_LINE[0]):-len(COUNT_LINE[1])]), True
        elif line.startswith("tesseldomain: ") and " records, " in line:
            records += int(line.split(" records, ")[0].rsplit(" ", 1)[1].replace(",", ""))
            found = True
    if not found:
        raise Refusal(f"{log}: no line '{COUNT_LINE[0]}N{COUNT_LINE[1]}'")
    return records


def model_values(path, model, bin_size, tesselfit):
    """The model's values by name, (name, value), as the program derives them
    from its parameter file: what `tesselfit describe` prints (a number as a
    float, a word as it stands). A file it refuses is refused with its line."""
    command = [tesselfit, "describe", model, path] + ([] if model == "domain" else [str(bin_size)])
    described = subprocess.run(command, capture_output=True, text=True)
    if described.returncode != 0:
        raise Refusal((described.stderr.strip() or f"{path}: tesselfit describe failed").splitlines()[0])
    values = []
    for line in described.stdout.splitlines():
        name, value = line.split("\t", 1)
        try:
            values.append((name, float(value)))
        except ValueError:  # a word: model domain, background control
            values.append((name, value))
    return values


def row_digits(value):
    """A value at the row's significant digits, large ones without an
    exponent (34100, not 3.41e+04)."""
    if math.isfinite(value) and 10 ** SHOWN_DIGITS <= abs(value) < 1e15:
        return str(int(round(value, SHOWN_DIGITS - 1 - math.floor(math.log10(abs(value))))))
    return f"{value:.{SHOWN_DIGITS}g}"


def shown_values(values, model):
    """The row's cell: the few values that tell one sample's model from
    another's, by name, at three significant digits. Count: the background and
    foreground rates, enter and stay; difference: the same with its two
    foreground rates; domain: the enrichment over the background (its weak
    part's, and the weak part's share of the foreground), the negative
    binomial size and the mean domain length. Not commas, which MultiQC shows
    as thousands separators (and takes out of a cell)."""
    v = {name: row_digits(value) if isinstance(value, float) else value for name, value in values}
    if model == "domain":
        named = dict(values)
        return (f"enrichment {v['enrichment']} (weak {v['weak enrichment']}: {row_digits(100 * named['weak_share'])} %); "
                f"size {v['size']}; domains {row_digits(named['mean domain length'] / 1000)} kb")
    foreground = (v["foreground rate"] if model == "count"
                  else f"{v['first foreground rate']} / {v['second foreground rate']}")
    return (f"background {v['background rate']}; foreground {foreground}; enter {v['enter probability']}; "
            f"stay {v['stay probability']}")


def result_files(paths):
    """The result files given, and those of each run folder given (a batch's)."""
    for path in paths:
        if os.path.isdir(path):
            yield from sorted(os.path.join(path, name) for name in os.listdir(path) if name.endswith(".result"))
        else:
            yield path


def listed_bins(path):
    """The bins of a result file, those above 0.01: its lines, counted in
    blocks of bytes."""
    lines = 0
    with open(path, "rb") as data:
        while block := data.read(1 << 20):
            lines += block.count(b"\n")
    return lines


def bed_regions(paths):
    """chrom -> (start, end) of each of its regions, from BEDs as tesselregions
    wrote them (a chromosome's, or a batch's), in their order."""
    regions = {}
    for path in paths:
        for line in lines_of(path):
            fields = line.split("\t")
            regions.setdefault(fields[0], []).append((int(fields[1]), int(fields[2])))
    return regions


# The rows of summary.tsv about input files; the others are one a chromosome
# or so, four rows each of 300,000 scaffolds.
INPUT_ROWS = ("input", "seen", "kept")


def summary_rows(folder):
    """The rows of the binning's summary.tsv about its input files: (what, of,
    value); each row is checked, streamed."""
    path = summary_file(folder)
    rows = []
    with open(path, encoding="utf-8") as lines:
        next(lines, None)
        for number, line in enumerate(lines, 2):
            row = tuple(line.rstrip("\n").split("\t", 2))
            if len(row) != 3:
                raise Refusal(f"{path}:{number}: not three tab-separated fields")
            if row[0] in INPUT_ROWS or row[0].startswith("dropped_"):
                rows.append(row)
    return rows


def input_rows(rows):
    """One row per input file: (role, file, seen, kept, dropped). Each file has
    an `input` row naming it under its role (treatment, control, or one role a
    file where a sample has several), and its counts under the same role."""
    counts = {}
    for what, of, value in rows:
        if what in ("seen", "kept") or what.startswith("dropped_"):
            key = "dropped" if what.startswith("dropped_") else what
            counts.setdefault(of, {}).setdefault(key, 0)
            counts[of][key] += int(value)
    return [(of, value, *(counts.get(of, {}).get(key, 0) for key in ("seen", "kept", "dropped")))
            for what, of, value in rows if what == "input" and of in counts]


def kept_treatment_reads(inputs):
    """The treatment's kept reads, over its files."""
    return sum(kept for role, _, _, kept, _ in inputs if role.startswith("treatment"))


def counted_reads(folder):
    """The reads a coverage track was binned into: the sums of its chromosomes."""
    with open(summary_file(folder), encoding="utf-8") as lines:
        return sum(int(row[2]) for row in (line.rstrip("\n").split("\t") for line in lines)
                   if len(row) == 3 and row[0] == "sum")


def line_of_bin(data, first_bin, low):
    """The offset of the first line of bin first_bin or later in an
    observation file's bytes (bin TAB value a line, in bin order, as tesselbin
    writes them), found by halving the offsets from low, the start of a line:
    each offset stands for the bin of the line that holds it."""
    def bin_at(offset):
        start = data.rfind(b"\n", 0, offset) + 1
        return int(data[start:data.find(b"\t", start)])
    return bisect.bisect_left(range(len(data)), first_bin, lo=low, key=bin_at)


def counts_in_regions(observations, regions, bin_size):
    """The sum of a chromosome's observation values in the bins of its regions
    (both in bin order). Only the lines of the regions' bins are read (a
    genome's regions hold a few percent of its bins), each region's first and
    last found by halving."""
    if os.path.getsize(observations) == 0:
        return 0
    total, low = 0, 0
    with open(observations, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as data:
        for start, end in regions:
            # The bins of a region: those whose first position lies in it.
            first = line_of_bin(data, -(-start // bin_size), low)
            low = line_of_bin(data, -(-end // bin_size), first)
            total += sum(map(int, VALUE.findall(data, first, low)))
    return total


def signal_in_regions(signal, chrom, length, regions, bin_size, kept):
    """The treatment's reads in the bins of a chromosome's regions, from its
    signal bigWig: each bin's counts per million kept reads back to its count."""
    total = 0
    for start, end in regions:
        end = min(end, length)
        for first, last, value in signal.intervals(chrom, start, end) or ():
            covered = min(last, end) - max(first, start)
            total += -(-covered // bin_size) * round(value * kept / 1e6)
    return total


def reads_in_regions(kind, model, folder, signal_path, lengths, regions, bin_size, kept):
    """The kept treatment reads in a bin of a region: from the observation
    files of a count sample and of a domain one (which hold the treatment's
    counts, a coverage track's too), from the signal bigWig of a
    treatment/control one of reads; None for bedGraph samples, which have no
    reads, and for coverage tracks under the difference model, which have no
    signal bigWig. Only the chromosomes with regions
    are read."""
    if kind == "bedgraph" or (kind == "coverage" and model == "difference"):
        return None
    if model in ("count", "domain"):
        return sum(counts_in_regions(observation_file(folder, chrom), chromosome_regions, bin_size)
                   for chrom, chromosome_regions in regions.items())
    import pyBigWig
    signal = pyBigWig.open(signal_path)
    if signal is None:
        raise Refusal(f"{signal_path}: not a bigWig file pyBigWig can read")
    try:
        return sum(signal_in_regions(signal, chrom, lengths[chrom], chromosome_regions, bin_size, kept)
                   for chrom, chromosome_regions in regions.items())
    finally:
        signal.close()


def figures(model, mode, kind, bin_size, parameter_file, lengths, logs, results, regions, folder, tesselfit,
            signal=None):
    """The row of the sample's table and the rows of its inputs' table; lengths
    maps each chromosome run to its length; logs, results and regions are the
    per-chromosome or per-batch files (results: a batch's run folder);
    folder is the binning's; tesselfit describes the model's values."""
    records = sum(records_read(log) for log in logs)
    listed = sum(listed_bins(path) for path in result_files(results))
    placed = bed_regions(regions)
    # Every bin of a region, those the result files leave out included.
    in_regions_bins = sum((end - start) // bin_size for chromosome_regions in placed.values()
                          for start, end in chromosome_regions)
    covered_lengths = [min(end, lengths[chrom]) - start
                       for chrom, chromosome_regions in placed.items()
                       for start, end in chromosome_regions]
    covered = sum(covered_lengths)
    median = statistics.median(covered_lengths) if covered_lengths else 0
    inputs = input_rows(summary_rows(folder))
    # Of a coverage track, the reads its binning counted (its sums: differences
    # under the difference model, which leaves them out).
    kept = (None if kind == "bedgraph" or (kind == "coverage" and model == "difference")
            else counted_reads(folder) if kind == "coverage" else kept_treatment_reads(inputs))
    in_regions = reads_in_regions(kind, model, folder, signal, lengths, placed, bin_size, kept)
    share = f"{100 * in_regions / kept:.6g}" if in_regions is not None and kept else ""
    row = [model, mode, shown_values(model_values(parameter_file, model, bin_size, tesselfit), model), records, listed, in_regions_bins,
           len(covered_lengths), covered, f"{median:g}", f"{100 * covered / sum(lengths.values()):.6g}",
           "" if kept is None else kept, share]
    return row, inputs


def write_table(path, sample, row):
    with open(path, "w") as out:
        out.write(SECTION)
        out.write("Sample\t" + "\t".join(COLUMNS) + "\n")
        out.write("\t".join(str(field) for field in [sample, *row]) + "\n")


def write_inputs_table(path, sample, inputs):
    with open(path, "w") as out:
        out.write(INPUTS_SECTION)
        out.write("Sample\t" + "\t".join(INPUT_COLUMNS) + "\n")
        for role, *fields in inputs:
            out.write("\t".join(str(field) for field in [f"{sample} {role}", *fields]) + "\n")


def arguments(argv):
    """The report job's command line (workflow/rules/report.smk): its values,
    its input files and its two tables."""
    parser = argparse.ArgumentParser(prog="report.py")
    for value in ("sample", "model", "mode", "kind", "tesselfit", "parameters", "chromosomes", "observations",
                  "figures-table", "inputs-table"):
        parser.add_argument(f"--{value}", required=True)
    parser.add_argument("--bin-size", type=int, required=True)
    parser.add_argument("--signal")
    for files in ("logs", "results", "regions"):
        parser.add_argument(f"--{files}", nargs="*", default=[])
    return parser.parse_args(argv)


if __name__ == "__main__":
    given = arguments(sys.argv[1:])
    try:
        row, inputs = figures(given.model, given.mode, given.kind, given.bin_size, given.parameters,
                              chromosome_lengths(given.chromosomes), given.logs, given.results, given.regions,
                              given.observations, given.tesselfit, given.signal)
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        sys.exit(1)
    write_table(given.figures_table, given.sample, row)
    write_inputs_table(given.inputs_table, given.sample, inputs)

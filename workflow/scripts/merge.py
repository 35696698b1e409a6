"""The merge step of the workflow (its rule's shell command): concatenates the
per-chromosome (or per-batch) BED, broadPeak and bedGraph files of a sample,
each track given in the genome-wide order, with each end
clipped to its chromosome's length: the last bin of a chromosome whose length
is not a multiple of the bin size ends at the chromosome's end, not beyond it,
as genome browsers require. The regions of the BED and the broadPeak are named
anew fg1, fg2, ... in the merged order, so that each name is unique genome-wide
(tesselregions numbers the regions of each chromosome from fg1), after a track
line that names the sample. A merged file ending in .gz is bgzip-compressed and
tabix-indexed (the track line skipped as the first line). The merged broadPeak's
qValue is made genome-wide: -log10 of the Bayesian false discovery rate of the
regions at least as probable (the mean of their 1 - P, taken back from the
pValue -log10(1 - P)), over every chromosome of the sample."""
import argparse
import itertools
import math
import subprocess
import sys

from binning_outputs import chromosome_lengths


class Refusal(Exception):
    """A line the merge cannot place; its text names the file and line."""


def clipped(line, lengths, where, name=None):
    fields = line.split("\t")
    if len(fields) < 3 or fields[0] not in lengths:
        raise Refusal(f"{where}: not a line of a known chromosome: {line.rstrip()!r}")
    length = lengths[fields[0]]
    if int(fields[2]) > length:
        fields[2] = str(length)
    if name is not None:
        if len(fields) < 4:
            raise Refusal(f"{where}: a region without a name: {line.rstrip()!r}")
        fields[3] = name
    return "\t".join(fields)


def merged_lines(parts, lengths, name_regions):
    """The lines of the parts in their order, clipped, and named when asked."""
    regions = 0
    for path in parts:
        with open(path) as lines:
            for number, line in enumerate(lines, 1):
                name = None
                if name_regions:
                    regions += 1
                    name = f"fg{regions}"
                yield clipped(line, lengths, f"{path} line {number}", name)


# As tesselregions caps them: 1 - P of 0 gives 300.
POSTERIOR_ERROR_CAP = 300.0


def posterior_error(complement):
    """-log10 of a 1 - P, at most the cap."""
    if complement <= 0:
        return POSTERIOR_ERROR_CAP
    return min(POSTERIOR_ERROR_CAP, 0.0 - math.log10(complement))


def genome_wide_q_values(lines):
    """The broadPeak lines with the qValue (column 9) of each weighed region
    (pValue not -1) made over all of them, in the order given."""
    rows = [line.rstrip("\n").split("\t") for line in lines]
    weighed = sorted((10.0 ** -float(row[7]), k) for k, row in enumerate(rows) if row[7] != "-1")
    total, i = 0.0, 0
    while i < len(weighed):
        j = i
        while j < len(weighed) and weighed[j][0] == weighed[i][0]:
            total += weighed[j][0]
            j += 1
        q_value = f"{posterior_error(total / j):.6g}"
        for _, k in weighed[i:j]:
            rows[k][8] = q_value
        i = j
    return ["\t".join(row) + "\n" for row in rows]


def track_line(sample, program, mode, kind=None):
    """The browser's track line of a sample's regions: its name, the format
    (type=broadPeak) where not BED, and a description. A track line cannot
    escape a double quote, so a name's stand as single ones."""
    name = sample.replace('"', "'")
    path = "most probable path" if mode == "posterior" else "sampled path"
    shown = f' type={kind}' if kind else ""
    return f'track name="{name}"{shown} description="{name}: foreground regions of {program}, {path}"\n'


def merge(parts, lengths, name_regions, target, genome_wide_q=False, track=None):
    """track: a track line put first, or None."""
    lines = merged_lines(parts, lengths, name_regions)
    if genome_wide_q:
        lines = genome_wide_q_values(list(lines))
    if track is not None:
        lines = itertools.chain([track], lines)
    if not target.endswith(".gz"):
        with open(target, "w") as out:
            out.writelines(lines)
        return
    with open(target, "wb") as out:
        bgzip = subprocess.Popen(["bgzip", "-c"], stdin=subprocess.PIPE, stdout=out)
        try:
            for line in lines:
                bgzip.stdin.write(line.encode())
        finally:
            bgzip.stdin.close()
            status = bgzip.wait()
    if status != 0:
        raise Refusal(f"{target}: bgzip failed (status {status})")
    skipped = ["-S", "1"] if track is not None else []
    status = subprocess.run(["tabix", "-p", "bed", *skipped, target]).returncode
    if status != 0:
        raise Refusal(f"{target}: tabix failed (status {status})")


def arguments(argv):
    """The merge job's command line (workflow/rules/tracks.smk): the sample's
    values, its chromosome list, and for each track its merged file and its
    parts in order."""
    parser = argparse.ArgumentParser(prog="merge.py")
    for value in ("sample", "program", "mode", "chromosomes"):
        parser.add_argument(f"--{value}", required=True)
    parser.add_argument("--track", nargs="+", action="append", required=True, metavar=("NAME TARGET", "PART"),
                        help="a track's name (bed, broadpeak, bedgraph), its merged file and its parts")
    return parser.parse_args(argv)


if __name__ == "__main__":
    given = arguments(sys.argv[1:])
    lengths = chromosome_lengths(given.chromosomes)
    try:
        for track, target, *parts in given.track:
            line = {"bed": track_line(given.sample, given.program, given.mode),
                    "broadpeak": track_line(given.sample, given.program, given.mode, "broadPeak")}.get(track)
            merge(parts, lengths, track != "bedgraph", target, genome_wide_q=track == "broadpeak", track=line)
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        sys.exit(1)

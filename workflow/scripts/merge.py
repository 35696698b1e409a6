"""The merge step of the workflow (its `script:`): concatenates the
per-chromosome BED, broadPeak and bedGraph files of a sample, each track given
in the genome-wide order, with each end
clipped to its chromosome's length: the last bin of a chromosome whose length
is not a multiple of the bin size ends at the chromosome's end, not beyond it,
as genome browsers require. The regions of the BED and the broadPeak are named
anew fg1, fg2, ... in the merged order, so that each name is unique genome-wide
(tesselregions numbers the regions of each chromosome from fg1). A merged file
ending in .gz is bgzip-compressed and tabix-indexed."""
import subprocess
import sys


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


def merge(parts, lengths, name_regions, target):
    if not target.endswith(".gz"):
        with open(target, "w") as out:
            out.writelines(merged_lines(parts, lengths, name_regions))
        return
    with open(target, "wb") as out:
        bgzip = subprocess.Popen(["bgzip", "-c"], stdin=subprocess.PIPE, stdout=out)
        try:
            for line in merged_lines(parts, lengths, name_regions):
                bgzip.stdin.write(line.encode())
        finally:
            bgzip.stdin.close()
            status = bgzip.wait()
    if status != 0:
        raise Refusal(f"{target}: bgzip failed (status {status})")
    status = subprocess.run(["tabix", "-p", "bed", target]).returncode
    if status != 0:
        raise Refusal(f"{target}: tabix failed (status {status})")


if __name__ == "__main__":
    job = snakemake  # noqa: F821 (given by Snakemake)
    try:
        for track in job.params.tracks:
            merge(job.input[track], job.params.lengths, track != "bedgraph", job.output[track])
    except Refusal as refusal:
        print(refusal, file=sys.stderr)
        sys.exit(1)

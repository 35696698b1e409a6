"""What tesselbin writes, as the workflow reads it. Its folder layout, and
the form of its chromosome list, are tesselbin's (`tesselbin -o FOLDER`,
`tesselbin --list-chromosomes`); this module is the one place the workflow
names them."""
import os

# The rows of the folder's summary, what was read, kept and dropped.
SUMMARY = "summary.tsv"


def observation_file(folder, chrom):
    """A chromosome's observation file in tesselbin's folder: bin TAB value a
    line, the file tessel and tesselminus take."""
    return os.path.join(folder, f"{chrom}.txt")


def summary_file(folder):
    return os.path.join(folder, SUMMARY)


def chromosome_lengths(path):
    """chrom -> length in bp of a sample's chromosome list (tesselbin
    --list-chromosomes: name TAB length a line), in its order."""
    with open(path) as lines:
        return {name: int(length) for name, length in (line.rstrip("\n").split("\t") for line in lines)}

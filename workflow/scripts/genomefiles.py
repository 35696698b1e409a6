"""The genome-wide input files: chromosome sizes files and bedGraphs of binned
values, plain or gzipped, and the rules that turn a bedGraph interval into bins.
Shared by the Snakefile (chromosome lists) and the helper scripts."""
import gzip
import math
import re
import zlib

GZIP_MAGIC = b"\x1f\x8b"
INTEGER = re.compile(r"[+-]?[0-9]+")
# The decimal notation the programs' observation reader takes for a value.
NUMBER = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
COORDINATE = re.compile(r"[0-9]+")
HEADER_WORDS = ("track", "browser")


class Refusal(Exception):
    """An input the workflow will not run on; its text is one line naming the
    file and the line or value it is about."""


def numbered_lines(path):
    """The lines of a plain or gzipped text file with their numbers from 1,
    without line ends. A corrupt or truncated gzip file is refused, never read
    as a shorter file."""
    try:
        with open(path, "rb") as raw:
            packed = raw.read(2) == GZIP_MAGIC
            raw.seek(0)
            stream = gzip.GzipFile(fileobj=raw) if packed else raw
            number = 0
            for number, data in enumerate(stream, 1):
                try:
                    yield number, data.decode("utf-8").rstrip("\r\n")
                except UnicodeDecodeError:
                    raise Refusal(f"{path} line {number}: not UTF-8 text") from None
    except (gzip.BadGzipFile, EOFError, zlib.error) as error:
        raise Refusal(f"{path}: corrupt or truncated gzip file ({error})") from None
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None


def check_name(name, what, source):
    """Sample and chromosome names become file names: refuse those that cannot."""
    if not name or name in (".", "..") or "/" in name or "\0" in name:
        raise Refusal(f"{source}: {what} name {name!r} cannot be used as a file name")


def read_sizes(path):
    """chrom -> length in bp, in file order. Blank lines and '#' lines are skipped."""
    sizes = {}
    for number, line in numbered_lines(path):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        where = f"{path} line {number}"
        if len(fields) < 2 or not COORDINATE.fullmatch(fields[1]) or int(fields[1]) == 0:
            raise Refusal(f"{where}: expected a chromosome name and a positive length, got {line!r}")
        chrom = fields[0]
        check_name(chrom, "chromosome", where)
        if chrom in sizes:
            raise Refusal(f"{where}: chromosome {chrom} is listed twice")
        sizes[chrom] = int(fields[1])
    if not sizes:
        raise Refusal(f"{path}: no chromosomes")
    return sizes


def chromosome_bins(length, bin_size):
    """The programs' chromosomeSize: every bin that holds a part of the chromosome."""
    return -(-length // bin_size)


def is_header(fields):
    return fields[0] in HEADER_WORDS or fields[0].startswith("#")


def records(path):
    """(line number, chrom, start, end, value text, value) of each interval of a
    bedGraph; blank lines and track, browser and '#' lines are skipped."""
    for number, line in numbered_lines(path):
        fields = line.split()
        if not fields or is_header(fields):
            continue
        if len(fields) < 4:
            raise Refusal(f"{path} line {number}: expected chrom, start, end and value, got {line!r}")
        chrom, start, end, text = fields[:4]
        if not (COORDINATE.fullmatch(start) and COORDINATE.fullmatch(end)):
            raise Refusal(f"{path} line {number}: start and end must be non-negative integers, "
                          f"got {start} and {end}")
        value = float(text) if NUMBER.fullmatch(text) else math.nan
        if not math.isfinite(value):
            raise Refusal(f"{path} line {number}: value {text} is not a finite decimal number")
        start, end = int(start), int(end)
        if end <= start:
            raise Refusal(f"{path} line {number}: interval {chrom}:{start}-{end} is empty")
        yield number, chrom, start, end, text, value


class BinReader:
    """Turns the intervals of one bedGraph into (chrom, bin, value text) for the
    chosen chromosomes, under these rules:
    - an interval must sit on the bin grid: its start a multiple of the bin size,
      its end one too, or the chromosome's length (the partial last bin);
    - an interval of several bins gives each of them its value, the form in
      which coverage tools merge adjacent bins of equal value;
    - no bin may be given twice;
    - bins of value zero are left out, as bins without a record are zero;
    - a chromosome that is not in the sizes file is refused; one that is but
      was not chosen is skipped.
    Bins beyond the chromosome are passed on (the program refuses them with
    its own message), but only the first one of an interval, so that a wrong
    interval cannot blow up into millions of records."""

    def __init__(self, sizes, sizes_path, bin_size, chosen):
        self.sizes, self.sizes_path, self.bin_size = sizes, sizes_path, bin_size
        self.chosen = set(chosen)

    def bins(self, path):
        seen = {}
        size = self.bin_size
        for number, chrom, start, end, text, value in records(path):
            length = self.sizes.get(chrom)
            if length is None:
                raise Refusal(f"{path} line {number}: chromosome {chrom} is not in {self.sizes_path}")
            if start % size or (end % size and end != length):
                raise Refusal(f"{path} line {number}: interval {chrom}:{start}-{end} is not on the "
                              f"grid of {size} bp bins")
            if chrom not in self.chosen:
                continue
            count = chromosome_bins(length, size)
            first, last = start // size, chromosome_bins(end, size)
            covered = seen.get(chrom)
            if covered is None:
                covered = seen[chrom] = bytearray(count)
            inside = min(last, count)
            if first < inside:
                if covered.find(1, first, inside) != -1:
                    raise Refusal(f"{path} line {number}: interval {chrom}:{start}-{end} overlaps "
                                  "an earlier line")
                covered[first:inside] = b"\x01" * (inside - first)
            if value == 0:
                continue
            for index in range(first, inside):
                yield chrom, index, text
            if last > count:
                yield chrom, max(first, count), text

def merged_order(chromosomes):
    """The order of chromosomes in a genome-wide output: by name, byte by byte,
    the order of `LC_ALL=C sort -k1,1 -k2,2n` that indexers and converters expect."""
    return sorted(chromosomes)

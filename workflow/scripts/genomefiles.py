"""The genome-wide input files: chromosome sizes files, the chromosome list of
an alignment header, and the kind of an input file told from its content.
Shared by the Snakefile (chromosome lists) and the helper scripts; the files
themselves are read by tesselbin."""
import gzip
import re
import struct
import zlib

GZIP_MAGIC = b"\x1f\x8b"
COORDINATE = re.compile(r"[0-9]+")


class Refusal(Exception):
    """An input the workflow will not run on; its text is one line naming the
    file and the line or value it is about."""


def numbered_lines(path):
    """The lines of a plain or gzipped text file with their numbers from 1,
    without line ends (a byte-order mark at the start is skipped). A corrupt or
    truncated gzip file is refused, never read as a shorter file."""
    try:
        with open(path, "rb") as raw:
            packed = raw.read(2) == GZIP_MAGIC
            raw.seek(0)
            stream = gzip.GzipFile(fileobj=raw) if packed else raw
            number = 0
            for number, data in enumerate(stream, 1):
                if number == 1 and data.startswith(b"\xef\xbb\xbf"):
                    data = data[3:]
                try:
                    yield number, data.decode("utf-8").rstrip("\r\n")
                except UnicodeDecodeError:
                    raise Refusal(f"{path} line {number}: not UTF-8 text") from None
    except (gzip.BadGzipFile, EOFError, zlib.error) as error:
        raise Refusal(f"{path}: corrupt or truncated gzip file ({error})") from None
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None


# Characters a sample or chromosome name must not hold: Snakemake reads braces
# in file names as wildcards, and white space splits lines and arguments.
UNSAFE_NAME = re.compile(r"[{}\s]")


def check_name(name, what, source):
    """Sample and chromosome names become file names and program arguments:
    refuse those that cannot be both."""
    if not name or name in (".", "..") or "/" in name or "\0" in name:
        raise Refusal(f"{source}: {what} name {name!r} cannot be used as a file name")
    if name.startswith("-") or UNSAFE_NAME.search(name):
        raise Refusal(f"{source}: {what} name {name!r} must not start with '-' "
                      "or hold '{', '}' or white space")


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


def alignment_format(path):
    """BAM, CRAM or SAM when the file is one of these (plain or compressed), told
    from its first bytes as htslib tells them; None for any other file, such as
    a bedGraph."""
    try:
        with open(path, "rb") as raw:
            head = raw.read(4)
            if head == b"CRAM":
                return "CRAM"
            raw.seek(0)
            stream = gzip.GzipFile(fileobj=raw) if head[:2] == GZIP_MAGIC else raw
            start = stream.read(4096)
    except (gzip.BadGzipFile, EOFError, zlib.error):
        return None
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None
    if start[:4] == b"BAM\1":
        return "BAM"
    first = start.split(b"\n", 1)[0]
    if first[:1] == b"@" and first[1:3].isalpha() and first[3:4] == b"\t":
        return "SAM"
    fields = first.split(b"\t")
    if len(fields) >= 11 and fields[1].isdigit() and fields[3].isdigit():
        return "SAM"
    return None


def header_sizes(path, kind):
    """chrom -> length of the reference sequences of a BAM or SAM header, in
    header order."""
    sizes = {}
    try:
        if kind == "BAM":
            with gzip.open(path, "rb") as data:
                def take(size):
                    chunk = data.read(size)
                    if len(chunk) != size:
                        raise Refusal(f"{path}: truncated BAM header")
                    return chunk
                take(4)
                text_length, = struct.unpack("<i", take(4))
                take(text_length)
                count, = struct.unpack("<i", take(4))
                for _ in range(count):
                    name_length, = struct.unpack("<i", take(4))
                    name = take(name_length)[:-1].decode("utf-8", "replace")
                    sizes[name], = struct.unpack("<i", take(4))
        else:
            for _, line in numbered_lines(path):
                if not line.startswith("@"):
                    break
                fields = dict(field.split(":", 1) for field in line.split("\t")[1:] if ":" in field)
                if line.startswith("@SQ\t") and "SN" in fields and fields.get("LN", "").isdigit():
                    sizes[fields["SN"]] = int(fields["LN"])
    except (gzip.BadGzipFile, EOFError, zlib.error, struct.error):
        raise Refusal(f"{path}: damaged alignment header") from None
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None
    if not sizes:
        raise Refusal(f"{path}: no chromosomes in its header (no @SQ lines)")
    return sizes


def merged_order(chromosomes):
    """The order of chromosomes in a genome-wide output: by name, byte by byte,
    the order of `LC_ALL=C sort -k1,1 -k2,2n` that indexers and converters expect."""
    return sorted(chromosomes)

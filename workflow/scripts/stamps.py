"""Content stamps of a sample's input files, kept beside its outputs, so that
a rerun redoes what an input's content changed, whatever the file's time:
Snakemake reruns a job whose input is newer than its outputs, and a file
replaced by an older one (a copy that kept its time, a restored backup) is
not. Each stamp is an input of the jobs that read the file, rewritten before
the jobs are planned when, and only when, the content it stands for changed.

A file up to WHOLE_LIMIT bytes is stamped by a hash of all of it; a larger
one (a BAM, a reference, a bedGraph of a genome) by its size and a hash of its
start (a BAM's header and first reads), its end and blocks spread evenly over
the rest, so that a stamp costs milliseconds whatever the file's size. An
edit inside a large file that keeps its size and misses every sampled block
goes unnoticed; a replaced file, another sample's or another alignment's,
has another size or another start."""
import hashlib
import os

WHOLE_LIMIT = 64 * 2**20
# What a large file's stamp reads: the first and the last EDGE bytes, and
# BLOCKS blocks of BLOCK bytes between them.
EDGE = 2**20
BLOCKS = 62
BLOCK = 2**16
CHUNK = 2**20


def sha256_of(path, spans=None):
    """The SHA-256 of the file's (offset, length) spans, in their order, or of
    all of it."""
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        if spans is None:
            for chunk in iter(lambda: data.read(CHUNK), b""):
                digest.update(chunk)
        for offset, length in spans or ():
            data.seek(offset)
            digest.update(data.read(length))
    return digest.hexdigest()


def sampled_spans(size):
    """A large file's start and end, and blocks spread evenly between them."""
    span = size - 2 * EDGE - BLOCK
    spread = [(EDGE + span * k // (BLOCKS - 1), BLOCK) for k in range(BLOCKS)]
    return [(0, EDGE), *spread, (size - EDGE, EDGE)]


def content_stamp(path):
    """One line that changes with the file's content: its size, how much of it
    was hashed, and the hash."""
    size = os.path.getsize(path)
    if size <= WHOLE_LIMIT:
        return f"size {size} sha256 of all {sha256_of(path)}\n"
    return f"size {size} sha256 of {2 * EDGE + BLOCKS * BLOCK} sampled bytes {sha256_of(path, sampled_spans(size))}\n"


def refresh(stamp, text):
    """Writes the stamp (whole: a temporary file renamed over it) unless it
    holds this text already, so that its time says when the content last
    changed. True when it was written."""
    try:
        with open(stamp) as held:
            if held.read() == text:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(stamp) or ".", exist_ok=True)
    partial = f"{stamp}.{os.getpid()}.partial"
    with open(partial, "w") as out:
        out.write(text)
    os.replace(partial, stamp)
    return True

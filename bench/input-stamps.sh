#!/usr/bin/env bash
# What the workflow's content stamps of its input files cost (each run stamps
# every input of every sample before it plans a job): the stamp of a BAM of
# about SIZE_MB megabytes (a large file's sampled stamp), with the file in the
# page cache and out of it, against a SHA-256 of the whole file. Prints
# markdown table rows: the best of REPEAT runs of each, in milliseconds.
#
#   bench/input-stamps.sh [SIZE_MB [REPEAT]]
#
# SIZE_MB defaults to 1024; REPEAT to 3. The BAM (50 bp reads with base
# qualities, sorted, on one chromosome) is made with samtools in a scratch
# folder, in about two minutes for 1 GB. Needs samtools.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
repeat=${2:-3}
command -v samtools >/dev/null || { echo "input-stamps.sh: samtools is missing (Debian package samtools)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# About 60 bytes a read once compressed: reads enough for SIZE_MB.
python3 - "$((size_mb * 1048576 / 60))" <<'PYTHON' | samtools view -@ 3 -b -o "$scratch/reads.bam" -
import random, sys
reads = int(sys.argv[1])
draw = random.Random(1)
pool = ["".join(draw.choice("ACGT") for _ in range(50)) + "\t" + "".join(chr(33 + draw.randrange(2, 41)) for _ in range(50))
        for _ in range(4096)]
out = sys.stdout
out.write("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:250000000\n")
step = 240000000 / reads
for n in range(reads):
    out.write(f"r{n}\t{16 if n & 1 else 0}\tchr1\t{int(n * step) + 1}\t60\t50M\t*\t0\t0\t{pool[n & 4095]}\n")
PYTHON

python3 - "$root/workflow/scripts" "$scratch/reads.bam" "$repeat" <<'PYTHON'
import os, sys, time
sys.path.insert(0, sys.argv[1])
import stamps
path, repeat = sys.argv[2], int(sys.argv[3])

def uncached(path):
    """The file out of the page cache (written back first, so that the kernel lets go of it)."""
    descriptor = os.open(path, os.O_RDONLY)
    os.fsync(descriptor)
    os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(descriptor)


def best(work, cold):
    times = []
    for _ in range(repeat):
        if cold:
            uncached(path)
        start = time.perf_counter()
        work(path)
        times.append(time.perf_counter() - start)
    return min(times) * 1000


size = os.path.getsize(path)
print(f"| file | {size / 2**20:,.0f} MiB BAM |")
print("|---|---|")
for name, work in (("the workflow's content stamp", stamps.content_stamp), ("SHA-256 of the whole file", stamps.sha256_of)):
    for cold in (False, True):
        print(f"| {name}, {'out of' if cold else 'in'} the page cache | {best(work, cold):,.1f} ms |")
PYTHON

"""What each job of the workflow asks a scheduler for: memory (mem_mb) and a
time limit (runtime, minutes). On a cluster every job is its own submission,
whose limits count the job's own Snakemake processes as well as the program.

The figures were measured with bench/cluster-timings.sh (bench/job-usage.py
sums the memory of every process of a SLURM job) on the example and on the
simulated genome of bench/simulated-genome.py (24 human-sized chromosomes);
bench/RESULTS.md's cluster section has the tables. Each ask leaves at least twice
the time and a quarter more memory than was seen. The bins are those of the
chromosomes a sample runs, from the chromosome list its checkpoint writes. A
batch job of a batched sample (many scaffolds) runs its chromosomes one after
another: it asks for the memory of its largest chromosome and the time of all
its bins."""
import math

# A cluster job runs two Snakemake processes (the job step's and the one srun
# starts), srun and shells: 125-135 MB proportional set size measured at the
# peak, up to 188 MB when pages shared among them are counted in each.
JOB_PROCESS_MB = 200
# Every job: the two Snakemake start-ups (2-3 s measured in all) and the wait
# for outputs on a shared file system, on a busy node.
BASE_MINUTES = 10
# A program's or script's fixed share: binary, libraries, interpreter, buffers.
PROGRAM_BASE_MB = 64
# Per-bin memory of tesselbin over the chromosomes it bins: two read counters
# (8 bytes a bin) for alignments and BED reads alike, an exact value and two
# bits (18 bytes a bin) for bedGraphs, or the coverage summed and the reads
# counted (12 bytes a bin) for a coverage track.
BINNING_BYTES_PER_BIN = {"alignments": 8, "bed": 8, "bedgraph": 18, "coverage": 12}
# The read tracks of an alignment sample (the signal, and the enrichment over a
# control), written side by side: 5.8 bytes a bin more at the peak with both,
# measured by bench/read-tracks.sh on one chromosome (each track holds the
# values of the chromosome in hand, 4 bytes a bin, and its zoom windows):
# taken for every bin of the sample.
READ_TRACKS_BYTES_PER_BIN = 8
# and 67 ns a bin more for both (bench/read-tracks.sh): 300 ns a bin allowed.
READ_TRACKS_BINS_PER_MINUTE = 200e6
# Reads of indexed BAMs held while the fragment length is estimated beside the
# counting (8 bytes a read, every read of the job's 4 threads until the
# estimate is done): 110 to 140 MB measured at 25 and 100 M reads.
HELD_READS_MB = 200
# Per-bin memory of a program run: its three per-bin arrays (the state, the
# probability and the bin value: 16 bytes a bin), whatever the number of
# records, which are applied as they are read.
RUN_BYTES_PER_BIN = 16
# tesseldomain holds more a bin: the counts, their classes, the control's
# counts and its window sums, the level, besides the path (32 bytes a bin
# measured on 10^7 bins, bench/RESULTS.md).
DOMAIN_RUN_BYTES_PER_BIN = 40
# tesselfit: one byte a bin of every chromosome, and the bin values and the
# forward values of the one it reads or runs (20 bytes a bin), here taken for
# every bin.
FIT_BYTES_PER_BIN = 21
# The domain fit: the class of every bin (4 bytes), and for the chromosome in
# hand its counts, control, window sums and level while it is read, then its
# forward values (32 bytes a bin measured for one chromosome of 10^7 bins,
# bench/RESULTS.md): taken for the whole sample, as if it were one chromosome.
DOMAIN_FIT_BYTES_PER_BIN = 40
# tesselregions --bigwig, streaming each result file, at most one interval a
# bin: it holds the places of its sections and its zoom windows, a byte a bin
# or less. On dense result files (bench/bigwig-track.sh) 8 MB for one
# chromosome of 1 million bins, 11 MB for 3 million, 22 MB for 10 million and
# 23 MB for 15 million in 5 or 15 chromosomes: 2 bytes a bin allowed.
BIGWIG_BYTES_PER_BIN = 2


def grown_mb(bytes_per_bin, bins):
    """A program's fixed share and its per-bin arrays."""
    return PROGRAM_BASE_MB + math.ceil(bytes_per_bin * bins / 2**20)


def observations_mb(kind, bins):
    """tesselbin grows with the bins it writes (BINNING_BYTES_PER_BIN): 247 MB
    measured for the gzipped bedGraphs of the simulated genome (15.5 million
    bins, 16 bytes a bin); samples of reads also write their read tracks
    (READ_TRACKS_BYTES_PER_BIN) and may hold reads for the fragment length's
    estimate (HELD_READS_MB)."""
    reads = kind in ("alignments", "bed")
    tracks = READ_TRACKS_BYTES_PER_BIN if reads else 0
    held = HELD_READS_MB if reads else 0
    return JOB_PROCESS_MB + held + grown_mb(BINNING_BYTES_PER_BIN[kind] + tracks, bins)


def observations_minutes(kind, input_mb, bins):
    """0.8 s for 11 MB of gzipped bedGraph measured (0.07 s a MB), up to 0.06 s
    a MB of BAM read twice (bench/RESULTS.md): one minute per 200 MB allowed;
    and the read tracks of samples of reads (READ_TRACKS_BINS_PER_MINUTE)."""
    tracks = math.ceil(bins / READ_TRACKS_BINS_PER_MINUTE) if kind in ("alignments", "bed") else 0
    return BASE_MINUTES + math.ceil(input_mb / 200) + tracks


def fit_mb(bins, model="count"):
    """tesselfit keeps a byte a bin of every chromosome and the forward values
    of one (FIT_BYTES_PER_BIN; 17 bytes a bin measured, bench/RESULTS.md)."""
    return JOB_PROCESS_MB + grown_mb(DOMAIN_FIT_BYTES_PER_BIN if model == "domain" else FIT_BYTES_PER_BIN, bins)


def fit_minutes(bins):
    """At most 200 iterations (tesselfit's default) of 20-44 ns a bin, and up to
    90 ms an iteration for the difference model's maximisation (bench/RESULTS.md):
    100 ns a bin an iteration and one minute allowed."""
    return BASE_MINUTES + 1 + math.ceil(bins * 200 * 100e-9 / 60)


def run_mb(bins, model="count"):
    """The program grows with the bins (RUN_BYTES_PER_BIN); its base covers its
    read buffers. The same job then converts its files with tesselregions
    (regions_mb), one program after the other: the larger ask of the two."""
    program = JOB_PROCESS_MB + grown_mb(DOMAIN_RUN_BYTES_PER_BIN if model == "domain" else RUN_BYTES_PER_BIN, bins)
    return max(program, regions_mb(bins))


def run_minutes(bins):
    """At most 650 ns a bin measured for the program (dense counts,
    bench/RESULTS.md): one minute per 30 million bins (2 us a bin) allowed;
    and for its three conversions 0.3 s for 811561 result lines measured (0.4
    us a line): one minute per 100 million bins."""
    return BASE_MINUTES + math.ceil(bins / 30e6) + math.ceil(bins / 100e6)


def regions_mb(bins):
    """tesselregions holds the result lines: 112 MB for 811561 lines (a dense
    chromosome of 10^7 bins) measured, 138 bytes a line; at most one line a
    bin, 140 bytes a bin allowed."""
    return JOB_PROCESS_MB + grown_mb(140, bins)


def merge_mb():
    """The merge streams its inputs into bgzip: 14 MB measured; as a script:
    step it loads Snakemake's modules too: 179 MB for the whole job on the
    simulated genome, 50 MB above a job's own processes."""
    return JOB_PROCESS_MB + PROGRAM_BASE_MB


def merge_minutes(bins):
    """The three tracks of a sample: 3.3 s for the 923078 lines of a sample's
    bedGraphs measured (merge and bgzip, 3.6 us a line), at most one line a bin
    there and far fewer in the BED and broadPeak (a line a region): one minute
    per 6 million bins (10 us a bin) allowed."""
    return BASE_MINUTES + math.ceil(bins / 6e6)


def bigwig_mb(bins):
    """tesselregions --bigwig grows with the sample's bins (BIGWIG_BYTES_PER_BIN)
    over the program's base, run by a local Snakemake or, on a cluster, by two
    (JOB_PROCESS_MB)."""
    return JOB_PROCESS_MB + PROGRAM_BASE_MB + math.ceil(BIGWIG_BYTES_PER_BIN * bins / 2**20)


def bigwig_minutes(bins):
    """1.5 s for 15 million dense bins measured on 4 cores (bench/bigwig-track.sh,
    100 ns a bin): one minute per 10^8 bins (600 ns a bin) allowed."""
    return BASE_MINUTES + math.ceil(bins / 100e6)


def report_mb():
    """The sample's MultiQC table: 16 MB and 0.4 s measured on the simulated
    genome; 170 MB for the whole job, with Snakemake's modules that a script:
    step loads."""
    return JOB_PROCESS_MB + PROGRAM_BASE_MB


def multiqc_mb():
    """MultiQC over the samples' tables: 106 MB and 1.6 s measured."""
    return JOB_PROCESS_MB + 4 * PROGRAM_BASE_MB


# tesselcontrast holds a replicate's count, level and flag a bin (13 bytes),
# and for the model two sets of every state's posterior (nine states, 144
# bytes a bin) and one chromosome's weights a thread (about 90 bytes a bin);
# the fit's means and sizes, a replicate a thread, hold less (72 bytes a bin
# of the genome a thread) while the weights are not held.
CONTRAST_BYTES_PER_BIN = 144 + 4 * 90
CONTRAST_BYTES_PER_REPLICATE_BIN = 13


def contrast_mb(bins, replicates):
    return JOB_PROCESS_MB + grown_mb(CONTRAST_BYTES_PER_BIN + CONTRAST_BYTES_PER_REPLICATE_BIN * replicates, bins)


def contrast_minutes(bins, replicates):
    """Two expectation steps of up to 200 iterations, each about 100 ns a bin
    a replicate."""
    return BASE_MINUTES + 1 + math.ceil(bins * replicates * 400 * 100e-9 / 60)

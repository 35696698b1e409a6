# What every rules file uses: the outputs of a sample by name, and its
# chromosomes and their bins from the list its checkpoint writes (every later
# rule takes its chromosomes and their bins from that list). A sample of more
# chromosomes than the `batches` key (draft assemblies of many scaffolds) runs
# them in batches of chromosomes (workflow/scripts/batching.py), one program
# run with its tesselregions conversions a batch instead of a chromosome.
import shutil

import batching
from binning_outputs import chromosome_lengths, observation_file
import runlock
import stamps

# The merged outputs, <sample>.<track> (and their tabix indexes), by the names
# the merge rule gives them; the regions of the BED and the broadPeak are named
# anew over the genome.
TRACKS = {"bed": "regions.bed", "broadpeak": "regions.broadPeak", "bedgraph": "foreground.bedgraph"}
SUFFIX = ".gz" if SETTINGS.compress else ""
MULTIQC = shutil.which("multiqc")


def out(*parts):
    base = [] if SETTINGS.output == "." else [SETTINGS.output]
    return os.path.join(*base, *parts)


def merged(sample):
    """The merged outputs of a sample by name, each followed by its index."""
    files = {}
    for name, track in TRACKS.items():
        files[name] = out(f"{sample}.{track}{SUFFIX}")
        if SETTINGS.compress:
            files[name + "_index"] = files[name] + ".tbi"
    return files


def read_tracks(sample):
    """The bigWigs of the reads of a sample of reads (alignments or BED reads)
    that its binning job writes: the signal, and with a control the enrichment."""
    tracks = {}
    if SAMPLES[sample].of_reads:
        tracks["signal"] = out(f"{sample}.signal.bw")
        if "control" in SAMPLES[sample].inputs:
            tracks["enrichment"] = out(f"{sample}.enrichment.bw")
    return tracks


def reports(sample):
    """The sample's MultiQC tables: its figures, and its input files' reads."""
    return {"figures": out(sample, f"{sample}_tessel_mqc.tsv"),
            "inputs": out(sample, f"{sample}_tessel_inputs_mqc.tsv")}


def called(sample):
    """Whether the sample's own regions are called: every sample's, unless
    `replicate_calls: false` leaves a condition's replicates to their
    condition and contrasts (their binning still writes their read bigWigs)."""
    return SETTINGS.replicate_calls or SAMPLES[sample].condition is None


CALLED = [sample for sample in SAMPLES if called(sample)]


def outputs_of(sample):
    """The sample's outputs a user looks at: the merged tracks and their
    indexes, the bigWigs, and the fitted model where it is fitted."""
    fitted = [out(sample, "fitted.params")] if SAMPLES[sample].parameters == FIT_PARAMETERS else []
    return [*merged(sample).values(), out(f"{sample}.foreground.bw"), *read_tracks(sample).values(), *fitted]


def per_sample(sample):
    if not called(sample):
        return list(read_tracks(sample).values())
    return [*merged(sample).values(), out(f"{sample}.foreground.bw"), *read_tracks(sample).values(),
            *reports(sample).values()]


def binning_files(sample):
    """What tesselbin reads of a sample, by key: its inputs, and its sizes,
    reference and exclude files where it has them."""
    files = dict(sample.inputs)
    if sample.sizes:
        files["sizes"] = sample.sizes
    if sample.reference:
        files["reference"] = sample.reference
    if sample.exclude:
        files["exclude"] = sample.exclude
    return files


def hold_output_folder():
    try:
        runlock.hold(SETTINGS.output)
    except runlock.Busy as busy:
        console.refuse(str(busy))
    except OSError as error:
        console.refuse(f"{SETTINGS.output}: the output folder cannot be made or held ({error.strerror or error})")


def stamp_path(sample, key):
    return out(sample, "stamps", f"{key}.stamp")


def stamped_files(sample):
    """The sample's files whose content stamps its jobs take: what tesselbin
    reads, and its own parameter file."""
    files = binning_files(sample)
    if sample.parameters != FIT_PARAMETERS:
        files["parameters"] = sample.parameters
    return files


def refresh_stamps():
    """Each stamp rewritten where its file's content changed (each file hashed
    once, however many samples read it)."""
    content = {}
    for name, sample in SAMPLES.items():
        for key, path in stamped_files(sample).items():
            try:
                if path not in content:
                    content[path] = stamps.content_stamp(path)
                stamps.refresh(stamp_path(name, key), content[path])
            except OSError as error:
                console.refuse(f"{error.filename or path}: {error.strerror or error}")


def binning_stamps(wildcards):
    return [stamp_path(wildcards.sample, key) for key in binning_files(SAMPLES[wildcards.sample])]


def parameters_stamp(wildcards):
    """The stamp of the sample's own parameter file; none for a fitted one,
    which the workflow writes."""
    own = SAMPLES[wildcards.sample].parameters != FIT_PARAMETERS
    return [stamp_path(wildcards.sample, "parameters")] if own else []


def parameters_of(wildcards):
    """The sample's parameter file: its own, or the one tesselfit writes."""
    given = SAMPLES[wildcards.sample].parameters
    return out(wildcards.sample, "fitted.params") if given == FIT_PARAMETERS else given


def chromosome_list(wildcards):
    """The sample's chromosome list, once its checkpoint has written it."""
    return checkpoints.chromosomes.get(sample=wildcards.sample).output[0]


# sample -> (chrom -> length, chrom -> bins, its batches and each batch's (bins,
# largest chromosome's bins), or None twice), read once
LISTED = {}


def listed(wildcards):
    if wildcards.sample not in LISTED:
        lengths = chromosome_lengths(chromosome_list(wildcards))
        bins = batching.bins_of(lengths, SAMPLES[wildcards.sample].bin_size)
        batches = batching.batches_of(bins, SETTINGS.batches)
        # Each batch's bins and those of its largest chromosome, for its jobs' asks.
        sized = batches and [(sum(bins[chrom] for chrom in batch), max(bins[chrom] for chrom in batch))
                             for batch in batches]
        LISTED[wildcards.sample] = lengths, bins, batches, sized
    return LISTED[wildcards.sample]


def lengths_of(wildcards):
    """chrom -> length in bp of the chromosomes the sample runs, in the order of
    its chromosome list (tesselbin's: name TAB length a line)."""
    return listed(wildcards)[0]


def bins_of(wildcards):
    """chrom -> bins: each chromosome's chromosomeSize, every bin that holds a
    part of it."""
    return listed(wildcards)[1]


def sample_bins(wildcards):
    return sum(bins_of(wildcards).values())


def chromosome_bins(wildcards):
    return bins_of(wildcards)[wildcards.chrom]


def per_chromosome(kind):
    """The sample's per-chromosome files of a kind, in its chromosome list's order."""
    return lambda wildcards: [out(wildcards.sample, "runs", f"{chrom}.{kind}")
                              for chrom in lengths_of(wildcards)]


def batched(wildcards):
    """Whether the sample runs its chromosomes in batches."""
    return listed(wildcards)[2] is not None


def per_batch(suffix):
    """A batched sample's files (or, with an empty suffix, run folders) of
    each batch, in batch order: the byte order of the chromosome names."""
    return lambda wildcards: [out(wildcards.sample, "batches", f"{k}{suffix}")
                              for k in range(len(listed(wildcards)[2]))]


def batch_bins(wildcards):
    return listed(wildcards)[3][int(wildcards.batch)][0]


def batch_largest(wildcards):
    """The bins of the batch's largest chromosome: a run holds one chromosome at a time."""
    return listed(wildcards)[3][int(wildcards.batch)][1]


def batch_list(kind):
    """The batch's list file of a kind (runs or regions), in the lists folder."""
    return lambda wildcards, input: os.path.join(input.lists, f"{wildcards.batch}.{kind}")


def by_route(per_chromosome_files, per_batch_files):
    """A sample's files of one kind: per chromosome, or per batch when batched."""
    return lambda wildcards: (per_batch_files if batched(wildcards) else per_chromosome_files)(wildcards)


wildcard_constraints:
    sample="[^/]+",
    chrom="[^/]+",
    batch="[0-9]+",

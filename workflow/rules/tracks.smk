# From the runs' tracks to a sample's: each chromosome's (or batch's) BED,
# broadPeak and bedGraph (which its run job converts, runs.smk) merged into one
# sorted file of each per sample, its regions named fg1 ... fgN genome-wide, the BED
# and the broadPeak each with a track line, bgzip-compressed and
# tabix-indexed where the tools are installed; and one bigWig of the
# foreground probability per sample.


def merge_parts(wildcards):
    """Each track's per-chromosome files in the order of a genome-wide output:
    by name, byte by byte, the order of `LC_ALL=C sort -k1,1 -k2,2n` that
    indexers and converters expect; or a batched sample's per-batch files, in
    batch order, which is that order."""
    if batched(wildcards):
        return {name: per_batch(f".{track}")(wildcards) for name, track in TRACKS.items()}
    chromosomes = sorted(lengths_of(wildcards))
    return {name: [out(wildcards.sample, "runs", f"{chrom}.{track}") for chrom in chromosomes]
            for name, track in TRACKS.items()}


# The three merged files of a sample, each bgzip-compressed with its tabix
# index, or plain; the BED and the broadPeak start with a track line. The
# script runs as a shell command, as the report's does (report.smk).
rule merge:
    input:
        unpack(merge_parts),
        chromosomes=chromosome_list,
    output:
        **merged("{sample}"),
    resources:
        mem_mb=asks.merge_mb(),
        runtime=lambda wildcards: asks.merge_minutes(sample_bins(wildcards)),
    params:
        python=sys.executable,
        script=os.path.join(workflow.basedir, "scripts", "merge.py"),
        program=lambda wildcards: SAMPLES[wildcards.sample].program,
        mode=lambda wildcards: SAMPLES[wildcards.sample].mode,
        tracks=lambda wildcards, output: [word for name, parts in merge_parts(wildcards).items()
                                          for word in ("--track", name, output[name], *parts)],
    shell:
        "{params.python:q} {params.script:q} --sample {wildcards.sample:q} --program {params.program:q}"
        " --mode {params.mode:q} --chromosomes {input.chromosomes:q} {params.tracks:q}"


def bigwig_inputs(wildcards):
    """The result files, or a batched sample's run folders and the list of its
    result files."""
    if batched(wildcards):
        return {"runs": per_batch("")(wildcards), "lists": out(wildcards.sample, "batches", "lists")}
    return {"results": per_chromosome("result")(wildcards)}


def bigwig_tracks(wildcards, input):
    """tesselregions --bigwig's tracks: the batched sample's list, or chrom=result pairs."""
    if batched(wildcards):
        return ["--batch", os.path.join(input.lists, "bigwig.list")]
    return ["--", *(f"{chrom}={result}" for chrom, result in zip(lengths_of(wildcards), input.results))]


# Field 3 of every result file, the probability each program writes there, as one
# bigWig per sample, the chromosomes in the order of the sample's list.
rule bigwig:
    input:
        unpack(bigwig_inputs),
        chromosomes=chromosome_list,
    output:
        out("{sample}.foreground.bw"),
    resources:
        mem_mb=lambda wildcards: asks.bigwig_mb(sample_bins(wildcards)),
        runtime=lambda wildcards: asks.bigwig_minutes(sample_bins(wildcards)),
    params:
        clock=CLOCK,
        tesselregions=PROGRAMS["tesselregions"],
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
        tracks=bigwig_tracks,
    shell:
        "{params.clock:q} {params.tesselregions:q} --bigwig {output:q} --sizes {input.chromosomes:q}"
        " --bin-size {params.bin_size} {params.tracks:q}"

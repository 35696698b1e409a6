# From the runs' result and region files to the tracks: each chromosome's (or
# batch's) BED, broadPeak and bedGraph by tesselregions, merged into one sorted
# file of each per sample, its regions named fg1 ... fgN genome-wide, the BED
# and the broadPeak each with a track line, bgzip-compressed and
# tabix-indexed where the tools are installed; and one bigWig of the
# foreground probability per sample.


# The run's BED, broadPeak and bedGraph, each written whole. Posterior samples'
# regions are ranked by their P from the run's region file: -log10(1 - P) as
# the broadPeak's pValue, its Bayesian false discovery rate as qValue (made
# genome-wide by the merge), min(1000, round(10 pValue)) as BED score.
rule regions:
    input:
        result=out("{sample}", "runs", "{chrom}.result"),
        probabilities=out("{sample}", "runs", "{chrom}.regions.tsv"),
        chromosomes=chromosome_list,
    output:
        bed=out("{sample}", "runs", "{chrom}.regions.bed"),
        broadpeak=out("{sample}", "runs", "{chrom}.regions.broadPeak"),
        bedgraph=out("{sample}", "runs", "{chrom}.foreground.bedgraph"),
    resources:
        mem_mb=lambda wildcards: asks.regions_mb(chromosome_bins(wildcards)),
        runtime=lambda wildcards: asks.regions_minutes(chromosome_bins(wildcards)),
    params:
        clock=CLOCK,
        tesselregions=PROGRAMS["tesselregions"],
        carried=lambda wildcards, input: (["--probabilities", input.probabilities]
                                          if SAMPLES[wildcards.sample].mode == "posterior" else []),
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
    shell:
        "{params.clock:q} {params.tesselregions:q} {params.carried:q} -o {output.bed:q} --"
        " {input.result:q} {wildcards.chrom:q} {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --broadpeak {params.carried:q} -o {output.broadpeak:q} --"
        " {input.result:q} {wildcards.chrom:q} {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --bedgraph -o {output.bedgraph:q} -- {input.result:q}"
        " {wildcards.chrom:q} {params.bin_size}"


# A batch's BED, broadPeak and bedGraph: each chromosome's lines those of its
# own conversion above, the chromosomes in the batch's order.
rule batch_regions:
    input:
        runs=out("{sample}", "batches", "{batch}"),
        lists=out("{sample}", "batches", "lists"),
    output:
        bed=out("{sample}", "batches", "{batch}.regions.bed"),
        broadpeak=out("{sample}", "batches", "{batch}.regions.broadPeak"),
        bedgraph=out("{sample}", "batches", "{batch}.foreground.bedgraph"),
    resources:
        mem_mb=lambda wildcards: asks.regions_mb(batch_largest(wildcards)),
        runtime=lambda wildcards: asks.regions_minutes(batch_bins(wildcards)),
    params:
        clock=CLOCK,
        tesselregions=PROGRAMS["tesselregions"],
        batch=batch_list("regions"),
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
    shell:
        "{params.clock:q} {params.tesselregions:q} --batch {params.batch:q} -o {output.bed:q} -- {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --batch {params.batch:q} --broadpeak -o {output.broadpeak:q} --"
        " {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --batch {params.batch:q} --bedgraph -o {output.bedgraph:q} --"
        " {params.bin_size}"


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
# index, or plain; the BED and the broadPeak start with a track line.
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
        tracks=list(TRACKS),
        program=lambda wildcards: SAMPLES[wildcards.sample].program,
        mode=lambda wildcards: SAMPLES[wildcards.sample].mode,
    script:
        "../scripts/merge.py"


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
        mem_mb=lambda wildcards: asks.bigwig_mb(sample_bins(wildcards), largest_bins(wildcards)),
        runtime=lambda wildcards: asks.bigwig_minutes(sample_bins(wildcards)),
    params:
        clock=CLOCK,
        tesselregions=PROGRAMS["tesselregions"],
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
        tracks=bigwig_tracks,
    shell:
        "{params.clock:q} {params.tesselregions:q} --bigwig {output:q} --sizes {input.chromosomes:q}"
        " --bin-size {params.bin_size} {params.tracks:q}"

# The program runs: a job a sample and chromosome, its console output kept as
# a log; or, for a batched sample, a job a batch of chromosomes, over the
# batch files that one job writes. A failed run's log is the program's
# message: Snakemake's show-failed-logs (the profiles') puts it on the console.
# The same job converts the run's result and region files into its BED,
# broadPeak and bedGraph with tesselregions, each written whole: one job a
# chromosome instead of two, for a job costs Snakemake about 10 ms of its
# own, and on a cluster a submission and a start of Snakemake (2-3 s).
# Posterior samples' regions are ranked by their P from the run's region
# file: -log10(1 - P) as the broadPeak's pValue, its Bayesian false discovery
# rate as qValue (made genome-wide by the merge), min(1000, round(10 pValue))
# as BED score.


def carried(wildcards, output):
    """tesselregions' region file of a posterior sample's run."""
    return ["--probabilities", output.regions] if SAMPLES[wildcards.sample].mode == "posterior" else []


# One job per sample and chromosome, the program's console output its log.
rule run:
    input:
        observations=out("{sample}", "observations"),
        parameters=parameters_of,
        stamp=parameters_stamp,
        chromosomes=chromosome_list,
    output:
        result=out("{sample}", "runs", "{chrom}.result"),
        regions=out("{sample}", "runs", "{chrom}.regions.tsv"),
        bed=out("{sample}", "runs", "{chrom}.regions.bed"),
        broadpeak=out("{sample}", "runs", "{chrom}.regions.broadPeak"),
        bedgraph=out("{sample}", "runs", "{chrom}.foreground.bedgraph"),
    log:
        out("{sample}", "runs", "{chrom}.log"),
    resources:
        mem_mb=lambda wildcards: asks.run_mb(chromosome_bins(wildcards), SAMPLES[wildcards.sample].model),
        runtime=lambda wildcards: asks.run_minutes(chromosome_bins(wildcards)),
    params:
        clock=CLOCK,
        program=lambda wildcards: PROGRAMS[SAMPLES[wildcards.sample].program],
        options=lambda wildcards: commandlines.program_options(SAMPLES[wildcards.sample]),
        # tesseldomain takes the chromosome of the folder by name.
        arguments=lambda wildcards, input, output: (
            [input.parameters, input.observations, wildcards.chrom, output.result]
            if SAMPLES[wildcards.sample].model == "domain" else
            [observation_file(input.observations, wildcards.chrom), input.parameters, output.result,
             str(SAMPLES[wildcards.sample].bin_size), str(chromosome_bins(wildcards))]),
        chrom=lambda wildcards: [] if SAMPLES[wildcards.sample].model == "domain" else ["--chrom", wildcards.chrom],
        tesselregions=PROGRAMS["tesselregions"],
        carried=carried,
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
    shell:
        "{params.clock:q} {params.program:q} {params.options:q} --regions {output.regions:q}"
        " {params.chrom:q} -- {params.arguments:q} > {log:q} 2>&1\n"
        "{params.clock:q} {params.tesselregions:q} {params.carried:q} -o {output.bed:q} --"
        " {output.result:q} {wildcards.chrom:q} {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --broadpeak {params.carried:q} -o {output.broadpeak:q} --"
        " {output.result:q} {wildcards.chrom:q} {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --bedgraph -o {output.bedgraph:q} -- {output.result:q}"
        " {wildcards.chrom:q} {params.bin_size}"


# The batch files of a batched sample: for each batch, its program run's and
# its tesselregions conversions', and the list of every result file for the
# bigWig; hundreds of thousands of file names on a command line would not do.
rule batch_lists:
    input:
        chromosomes=chromosome_list,
    output:
        lists=directory(out("{sample}", "batches", "lists")),
    params:
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
        batches=SETTINGS.batches,
        program=lambda wildcards: SAMPLES[wildcards.sample].program,
        mode=lambda wildcards: SAMPLES[wildcards.sample].mode,
        observations=lambda wildcards: out(wildcards.sample, "observations"),
        batches_folder=lambda wildcards: out(wildcards.sample, "batches"),
    script:
        "../scripts/batch_lists.py"


# One job per batch of a batched sample: one program run over the batch file,
# each chromosome run as a run of its own, its result and region files in the
# batch's folder, the console output of all of them in the batch's log; then
# the batch's BED, broadPeak and bedGraph, each chromosome's lines those of a
# conversion of its own, the chromosomes in the batch's order.
rule batch_run:
    input:
        observations=out("{sample}", "observations"),
        parameters=parameters_of,
        stamp=parameters_stamp,
        lists=out("{sample}", "batches", "lists"),
    output:
        runs=directory(out("{sample}", "batches", "{batch}")),
        bed=out("{sample}", "batches", "{batch}.regions.bed"),
        broadpeak=out("{sample}", "batches", "{batch}.regions.broadPeak"),
        bedgraph=out("{sample}", "batches", "{batch}.foreground.bedgraph"),
    log:
        out("{sample}", "batches", "{batch}.log"),
    resources:
        mem_mb=lambda wildcards: asks.run_mb(batch_largest(wildcards), SAMPLES[wildcards.sample].model),
        runtime=lambda wildcards: asks.run_minutes(batch_bins(wildcards)),
    params:
        clock=CLOCK,
        program=lambda wildcards: PROGRAMS[SAMPLES[wildcards.sample].program],
        options=lambda wildcards: commandlines.program_options(SAMPLES[wildcards.sample]),
        batch=batch_list("runs"),
        arguments=lambda wildcards, input: (
            [input.parameters, input.observations] if SAMPLES[wildcards.sample].model == "domain" else
            [input.parameters, str(SAMPLES[wildcards.sample].bin_size)]),
        tesselregions=PROGRAMS["tesselregions"],
        regions=batch_list("regions"),
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
    shell:
        "mkdir -p {output.runs:q}\n"
        "{params.clock:q} {params.program:q} {params.options:q} --batch {params.batch:q} -- {params.arguments:q}"
        " > {log:q} 2>&1\n"
        "{params.clock:q} {params.tesselregions:q} --batch {params.regions:q} -o {output.bed:q} -- {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --batch {params.regions:q} --broadpeak -o {output.broadpeak:q} --"
        " {params.bin_size}\n"
        "{params.clock:q} {params.tesselregions:q} --batch {params.regions:q} --bedgraph -o {output.bedgraph:q} --"
        " {params.bin_size}"

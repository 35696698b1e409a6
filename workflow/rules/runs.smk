# The program runs: a job a sample and chromosome, its console output kept as
# a log; or, for a batched sample, a job a batch of chromosomes, over the
# batch files that one job writes. A failed run's log is the program's
# message: Snakemake's show-failed-logs (the profiles') puts it on the console.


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
    shell:
        "{params.clock:q} {params.program:q} {params.options:q} --regions {output.regions:q}"
        " {params.chrom:q} -- {params.arguments:q} > {log:q} 2>&1"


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
# batch's folder, the console output of all of them in the batch's log.
rule batch_run:
    input:
        observations=out("{sample}", "observations"),
        parameters=parameters_of,
        stamp=parameters_stamp,
        lists=out("{sample}", "batches", "lists"),
    output:
        runs=directory(out("{sample}", "batches", "{batch}")),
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
    shell:
        "mkdir -p {output.runs:q}\n"
        "{params.clock:q} {params.program:q} {params.options:q} --batch {params.batch:q} -- {params.arguments:q}"
        " > {log:q} 2>&1"

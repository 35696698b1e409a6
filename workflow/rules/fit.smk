# `parameters: fit`: one tesselfit over all the sample's chromosomes, one set of
# parameters for all of them. The fitted file stays in the sample's folder
# beside its log (each iteration's log-likelihood, the fitted values).
rule fit:
    input:
        observations=out("{sample}", "observations"),
        chromosomes=chromosome_list,
    output:
        out("{sample}", "fitted.params"),
    log:
        out("{sample}", "fit.log"),
    threads: 4
    resources:
        mem_mb=lambda wildcards: asks.fit_mb(sample_bins(wildcards), SAMPLES[wildcards.sample].model),
        runtime=lambda wildcards: asks.fit_minutes(sample_bins(wildcards)),
    params:
        tesselfit=PROGRAMS["tesselfit"],
        model=lambda wildcards: SAMPLES[wildcards.sample].model,
    shell:
        "{params.tesselfit:q} --threads {threads} {params.model} {output:q} {input.observations:q} 2> {log:q}"

# MultiQC tables per sample (its figures, and its input files' reads), and one
# MultiQC report over all samples where multiqc is installed; the tables'
# sections (names, columns, formats) are in workflow/multiqc_config.yaml.


def report_inputs(wildcards):
    """What the report reads beside the runs: the binning's folder (its summary,
    and the counts of count samples), and the signal bigWig of a treatment/control
    sample of reads under the difference model, whose observation files hold
    differences."""
    inputs = {"observations": out(wildcards.sample, "observations")}
    sample = SAMPLES[wildcards.sample]
    if sample.of_reads and sample.program == "tesselminus":
        inputs["signal"] = read_tracks(wildcards.sample)["signal"]
    return inputs


# The figures of one sample, and its input files' reads, as MultiQC
# custom-content tables.
rule report:
    input:
        unpack(report_inputs),
        chromosomes=chromosome_list,
        parameters=parameters_of,
        stamp=parameters_stamp,
        # A batched sample's batch logs, run folders (their result files) and BEDs.
        logs=by_route(per_chromosome("log"), per_batch(".log")),
        results=by_route(per_chromosome("result"), per_batch("")),
        regions=by_route(per_chromosome("regions.bed"), per_batch(".regions.bed")),
    output:
        **reports("{sample}"),
    resources:
        mem_mb=asks.report_mb(),
        runtime=asks.BASE_MINUTES,
    params:
        program=lambda wildcards: SAMPLES[wildcards.sample].program,
        mode=lambda wildcards: SAMPLES[wildcards.sample].mode,
        kind=lambda wildcards: SAMPLES[wildcards.sample].kind,
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
    script:
        "../scripts/report.py"


# One MultiQC report over the samples' tables, with the sections of
# multiqc_config.yaml; MultiQC's check for a newer version of itself would use
# the network, so it is turned off.
rule multiqc:
    input:
        tables=[path for sample in SAMPLES for path in reports(sample).values()],
        sections=os.path.join(workflow.basedir, "multiqc_config.yaml"),
    output:
        out("multiqc_report.html"),
    log:
        out("multiqc.log"),
    resources:
        mem_mb=asks.multiqc_mb(),
        runtime=asks.BASE_MINUTES,
    params:
        multiqc=MULTIQC or "multiqc",
        folder=lambda wildcards, output: os.path.dirname(output[0]) or ".",
        name=lambda wildcards, output: os.path.basename(output[0]),
    shell:
        "{params.multiqc:q} --quiet --no-ansi --force --no-data-dir --cl-config 'no_version_check: true'"
        " --config {input.sections:q} --outdir {params.folder:q} --filename {params.name:q} -- {input.tables:q}"
        " > {log:q} 2>&1"

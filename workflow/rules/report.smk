# MultiQC tables per sample (its figures, and its input files' reads), and one
# MultiQC report over all samples where multiqc is installed; the tables'
# sections (names, columns, formats) are in workflow/multiqc_config.yaml.
import json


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
# custom-content tables: the script run by the interpreter that runs the
# workflow, as a shell command (a `script:` would load Snakemake's modules
# first, 0.2 s a sample).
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
        python=sys.executable,
        script=os.path.join(workflow.basedir, "scripts", "report.py"),
        tesselfit=PROGRAMS["tesselfit"],
        model=lambda wildcards: SAMPLES[wildcards.sample].model,
        mode=lambda wildcards: SAMPLES[wildcards.sample].mode,
        kind=lambda wildcards: SAMPLES[wildcards.sample].kind,
        bin_size=lambda wildcards: SAMPLES[wildcards.sample].bin_size,
        signal=lambda wildcards, input: ["--signal", input.signal] if "signal" in input.keys() else [],
    shell:
        "{params.python:q} {params.script:q} --sample {wildcards.sample:q} --model {params.model:q}"
        " --mode {params.mode:q} --kind {params.kind:q} --bin-size {params.bin_size} --tesselfit {params.tesselfit:q}"
        " --parameters {input.parameters:q} --chromosomes {input.chromosomes:q}"
        " --observations {input.observations:q} {params.signal:q}"
        " --figures-table {output.figures:q} --inputs-table {output.inputs:q}"
        " --logs {input.logs:q} --results {input.results:q} --regions {input.regions:q}"


# The models as the report's section names them, in this order.
MODELS_SHOWN = {"domain": "the domain model (tesseldomain)", "count": "the count model (tessel)",
                "difference": "the difference model (tesselminus)"}


def report_sections():
    """What the run's report says beside multiqc_config.yaml: the tessel
    section's text names the models the samples ran (JSON, which is YAML)."""
    models = [shown for model, shown in MODELS_SHOWN.items() if any(SAMPLES[s].model == model for s in CALLED)]
    if not models:
        return json.dumps({})
    named = models[0] if len(models) == 1 else ", ".join(models[:-1]) + " and " + models[-1]
    text = f"Foreground regions called per sample by {named}, over the chromosomes run."
    return json.dumps({"custom_data": {"tessel": {"description": text}}})


def report_tables():
    """The tables of the report: the called samples' and the contrasts'."""
    return ([path for sample in CALLED for path in reports(sample).values()] +
            [contrast_outputs(contrast)["table"] for contrast in CONTRASTS])


# One MultiQC report over the samples' tables, with the sections of
# multiqc_config.yaml and the run's models named; MultiQC's check for a newer
# version of itself would use the network, so it is turned off. Its console
# lines go to its log.
rule multiqc:
    input:
        tables=report_tables(),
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
        models=report_sections(),
    shell:
        "{params.multiqc:q} --quiet --no-ansi --force --no-data-dir --cl-config 'no_version_check: true'"
        " --config {input.sections:q} --cl-config {params.models:q} --outdir {params.folder:q} --filename {params.name:q} -- {input.tables:q}"
        " > {log:q} 2>&1"

# tesselbin, a job a sample: first the chromosomes the sample runs (a
# checkpoint), then the binning of an alignment file (or of treatment and
# control alignment files), or the cutting of a genome-wide bedGraph (or
# treatment and control bedGraphs), into one observation file per chromosome;
# alignment samples also get bigWigs of their reads (the signal, and the
# enrichment over a control) from the same job.
import re

import resources as asks


def binning_inputs(wildcards):
    return binning_files(SAMPLES[wildcards.sample])


# The chromosomes the sample runs, with their lengths, as tesselbin lists them
# after every check of a run (headers, sizes file, names, chosen chromosomes).
# Their names become file names in Snakemake's patterns, where braces would be
# read as wildcards.
checkpoint chromosomes:
    input:
        unpack(binning_inputs),
        stamps=binning_stamps,
    output:
        out("{sample}", "chrom.sizes"),
    params:
        clock=CLOCK,
        tesselbin=PROGRAMS["tesselbin"],
        arguments=lambda wildcards: commandlines.tesselbin_arguments(SAMPLES[wildcards.sample]),
        source=lambda wildcards: SAMPLES[wildcards.sample].source,
    shell:
        "{params.clock:q} {params.tesselbin:q} --list-chromosomes {params.arguments:q} > {output:q}\n"
        "if line=$(grep -m 1 '[{{}}]' {output:q}); then\n"
        "    name=${{line%%$'\\t'*}}\n"
        "    echo {params.source:q}\": chromosome name '$name' holds '{{' or '}}',"
        " which Snakemake would read as a wildcard in file names\" >&2\n"
        "    exit 1\n"
        "fi"


def samples_with_tracks(*names):
    """The samples whose binning job writes these read tracks and no others, as
    a pattern of the sample wildcard (one that matches nothing when none does)."""
    chosen = [re.escape(sample) for sample in SAMPLES if sorted(read_tracks(sample)) == sorted(names)]
    return "|".join(chosen) or "(?!)"


def track_options(output):
    """tesselbin's options that write the read tracks the job outputs."""
    options = {"signal": "--bigwig", "enrichment": "--enrichment-bigwig"}
    return [word for name, option in options.items() if name in output.keys() for word in (option, output[name])]


# One job per sample: tesselbin reads the inputs once and writes every
# chromosome's observation file, the chromosome sizes and a summary, and for
# samples of reads the bigWigs of their reads (the two rules below). Its log
# holds the notes on the sample's keys (a default of the top level that does
# not apply to it) and tesselbin's lines (the fragment length it estimated).
rule observations:
    input:
        unpack(binning_inputs),
        stamps=binning_stamps,
        chromosomes=chromosome_list,
    output:
        observations=directory(out("{sample}", "observations")),
    log:
        out("{sample}", "binning.log"),
    wildcard_constraints:
        sample=samples_with_tracks(),
    threads: 4
    resources:
        mem_mb=lambda wildcards: asks.observations_mb(SAMPLES[wildcards.sample].kind, sample_bins(wildcards)),
        runtime=lambda wildcards: asks.observations_minutes(
            SAMPLES[wildcards.sample].kind,
            sum(os.path.getsize(path) for path in binning_inputs(wildcards).values()) / 2**20,
            sample_bins(wildcards)),
    params:
        clock=CLOCK,
        tesselbin=PROGRAMS["tesselbin"],
        arguments=lambda wildcards: commandlines.tesselbin_arguments(SAMPLES[wildcards.sample]),
        tracks=lambda wildcards, output: track_options(output),
        notes=lambda wildcards: "".join(f"note: {note}\n" for note in SAMPLES[wildcards.sample].notes),
    shell:
        "printf %s {params.notes:q} > {log:q}\n"
        "{params.clock:q} {params.tesselbin:q} --threads {threads} -o {output.observations:q} {params.tracks:q}"
        " {params.arguments:q} 2>> {log:q}"


use rule observations as observations_with_signal with:
    output:
        observations=directory(out("{sample}", "observations")),
        signal=out("{sample}.signal.bw"),
    wildcard_constraints:
        sample=samples_with_tracks("signal"),


use rule observations as observations_with_enrichment with:
    output:
        observations=directory(out("{sample}", "observations")),
        signal=out("{sample}.signal.bw"),
        enrichment=out("{sample}.enrichment.bw"),
    wildcard_constraints:
        sample=samples_with_tracks("signal", "enrichment"),

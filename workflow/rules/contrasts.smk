# The replicates of conditions (the samples that say `condition:`) weighed
# jointly by tesselcontrast over their binned folders: each condition's
# domains, <condition>.regions.broadPeak (the replicates called together),
# and each contrast's differential regions, <contrast>.differential.broadPeak
# (strand + gained in the second condition, - lost), each bgzip-compressed and
# tabix-indexed where the tools are installed, with the bigWig of each bin's
# probability and, for a contrast, its MultiQC table. A job a condition and a
# contrast; the design file it reads is written by the job from the
# configuration (one replicate a line: sample, condition, folder, scale).
import shlex
import types

CONDITIONS = SETTINGS.conditions
CONTRASTS = SETTINGS.contrasts


def replicates_of(conditions):
    return [name for condition in conditions for name in CONDITIONS[condition]]


def design_text(conditions):
    """The design file of the conditions' replicates: the spike-in reads where
    given, else the depth."""
    lines = []
    for name in replicates_of(conditions):
        sample = SAMPLES[name]
        scale = "depth" if sample.spikein is None else f"spikein={sample.spikein!r}"
        lines.append(f"{name}\t{sample.condition}\t{os.path.abspath(out(name, 'observations'))}\t{scale}\n")
    return "".join(lines)


def compressed(path):
    """The track, and its tabix index, as the workflow writes its tracks."""
    return {"track": path + SUFFIX, **({"index": path + SUFFIX + ".tbi"} if SETTINGS.compress else {})}


def condition_outputs(condition):
    return {**compressed(out(f"{condition}.regions.broadPeak")), "bigwig": out(f"{condition}.foreground.bw")}


def contrast_outputs(contrast):
    return {**compressed(out(f"{contrast}.differential.broadPeak")), "bigwig": out(f"{contrast}.differs.bw"),
            "table": out(contrast, f"{contrast}_tessel_contrast_mqc.tsv")}


def contrast_files():
    """Every output of the conditions and contrasts, for rule all."""
    return ([path for condition in CONDITIONS for path in condition_outputs(condition).values()] +
            [path for contrast in CONTRASTS for path in contrast_outputs(contrast).values()])


def contrast_lines():
    """The conditions and contrasts as the run's last lines name them: name,
    what it is, its outputs a user looks at."""
    lines = [(name, f"replicate of {SAMPLES[name].condition}, not called alone", list(read_tracks(name).values()))
             for name in SAMPLES if not called(name)]
    lines += [(condition, f"condition, {len(names)} replicates weighed jointly",
               list(condition_outputs(condition).values())) for condition, names in CONDITIONS.items()]
    lines += [(contrast, f"contrast, {pair[1]} against {pair[0]}",
               [path for key, path in contrast_outputs(contrast).items() if key != "table"])
              for contrast, pair in CONTRASTS.items()]
    return lines


def replicate_inputs(conditions):
    """The replicates' folders, and the first one's chromosome list (its bins,
    for the job's asks)."""
    names = replicates_of(conditions)
    return {"folders": [out(name, "observations") for name in names],
            "chromosomes": out(names[0], "chrom.sizes")}


def model_bins(conditions):
    return sum(bins_of(types.SimpleNamespace(sample=replicates_of(conditions)[0])).values())


# What a job's shell does with the program's broadPeak: compressed and
# indexed in place of the track, or moved there.
def placed(made, track):
    if SETTINGS.compress:
        made, track = shlex.quote(made), shlex.quote(track)
        return f"bgzip -c {made} > {track} && tabix -p bed {track} && rm {made}"
    return f"mv {shlex.quote(made)} {shlex.quote(track)}"


# A condition's outputs are named as a sample's are (configuration.py refuses
# a condition named as a sample): its rule, not the sample's, makes them.
ruleorder: condition_domains > merge
ruleorder: condition_domains > bigwig


wildcard_constraints:
    condition="|".join(re.escape(name) for name in CONDITIONS) or "(?!)",
    contrast="|".join(re.escape(name) for name in CONTRASTS) or "(?!)",


# The jobs of tesselcontrast take two threads: its fit gains 1.6 times from
# the second and 1.2 from the next two, so two jobs at once (the conditions
# and the contrast) finish sooner than one after another on four.
rule condition_domains:
    input:
        unpack(lambda wildcards: replicate_inputs([wildcards.condition])),
    output:
        **condition_outputs("{condition}"),
        summary=out("{condition}", "summary.tsv"),
    log:
        out("{condition}", "tesselcontrast.log"),
    threads: 2
    resources:
        mem_mb=lambda wildcards: asks.contrast_mb(model_bins([wildcards.condition]),
                                                  len(replicates_of([wildcards.condition]))),
        runtime=lambda wildcards: asks.contrast_minutes(model_bins([wildcards.condition]),
                                                        len(replicates_of([wildcards.condition]))),
    params:
        clock=CLOCK,
        tesselcontrast=PROGRAMS["tesselcontrast"],
        design=lambda wildcards: design_text([wildcards.condition]),
        prefix=lambda wildcards: out(wildcards.condition, wildcards.condition),
        place=lambda wildcards, output: placed(out(wildcards.condition, f"{wildcards.condition}.regions.broadPeak"),
                                               output.track),
    shell:
        "printf %s {params.design:q} > {params.prefix:q}.design.tsv\n"
        "{params.clock:q} {params.tesselcontrast:q} --posterior --threads {threads} --conditions {wildcards.condition:q}"
        " -- {params.prefix:q}.design.tsv {params.prefix:q} 2> {log:q}\n"
        "mv {params.prefix:q}.foreground.bw {output.bigwig:q}\n"
        "mv {params.prefix:q}.summary.tsv {output.summary:q}\n"
        "{params.place}"


rule contrast:
    input:
        unpack(lambda wildcards: replicate_inputs(CONTRASTS[wildcards.contrast])),
        script=os.path.join(workflow.basedir, "scripts", "contrast_table.py"),
    output:
        **contrast_outputs("{contrast}"),
        summary=out("{contrast}", "summary.tsv"),
    log:
        out("{contrast}", "tesselcontrast.log"),
    threads: 2
    resources:
        mem_mb=lambda wildcards: asks.contrast_mb(model_bins(CONTRASTS[wildcards.contrast]),
                                                  len(replicates_of(CONTRASTS[wildcards.contrast]))),
        runtime=lambda wildcards: asks.contrast_minutes(model_bins(CONTRASTS[wildcards.contrast]),
                                                        len(replicates_of(CONTRASTS[wildcards.contrast]))),
    params:
        clock=CLOCK,
        python=sys.executable,
        tesselcontrast=PROGRAMS["tesselcontrast"],
        design=lambda wildcards: design_text(CONTRASTS[wildcards.contrast]),
        conditions=lambda wildcards: ",".join(CONTRASTS[wildcards.contrast]),
        prefix=lambda wildcards: out(wildcards.contrast, wildcards.contrast),
        place=lambda wildcards, output: placed(out(wildcards.contrast, f"{wildcards.contrast}.differential.broadPeak"),
                                               output.track),
    shell:
        "printf %s {params.design:q} > {params.prefix:q}.design.tsv\n"
        "{params.clock:q} {params.tesselcontrast:q} --posterior --threads {threads} --conditions {params.conditions:q}"
        " -- {params.prefix:q}.design.tsv {params.prefix:q} 2> {log:q}\n"
        "mv {params.prefix:q}.differs.bw {output.bigwig:q}\n"
        "mv {params.prefix:q}.summary.tsv {output.summary:q}\n"
        "{params.place}\n"
        "{params.python:q} {input.script:q} --contrast {wildcards.contrast:q} {output.summary:q} > {output.table:q}"

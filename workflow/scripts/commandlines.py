"""The programs' command lines, from the checked configuration
(configuration.py): the options and inputs each rule puts on a program's
command line beside the files Snakemake names."""


def clock_command(frozen_time):
    """The command that runs a program at a frozen absolute time, so that its
    clock seed, and so its drawn path, is the same on every run; [] for the
    real clock."""
    return [] if frozen_time is None else ["env", "TZ=UTC", "faketime", "-f", frozen_time]


def program_options(sample):
    """The run's options: --posterior, or the sample's --seed, or none; for the
    domain model, each region weighed by the probability that it holds
    foreground, which ranks its calls better and uses the score's range
    (bench/RESULTS.md, "Region scores of the two-state domain model")."""
    options = ["--posterior"] if sample.mode == "posterior" else [] if sample.seed is None else ["--seed", str(sample.seed)]
    return options + (["--region-probability", "holds"] if sample.model == "domain" else [])


def reading_options(sample):
    """tesselbin's options for reading the sample's reads (alignments or BED
    reads, which take fragment_length, scale_control and exclude; a coverage
    track, read_length)."""
    reading = sample.reading
    options = []
    if "read_length" in reading:
        options += ["--read-length", str(reading["read_length"])]
    if reading.get("fragment_length", 0) != 0:
        options += ["--fragment-length", str(reading["fragment_length"])]
    if reading.get("min_mapq"):
        options += ["--min-mapq", str(reading["min_mapq"])]
    if reading.get("keep_duplicates"):
        options.append("--keep-duplicates")
    if reading.get("paired"):
        options.append("--paired")
    # The control is scaled where it is subtracted, by tesselminus's model.
    if "scale_control" in reading and sample.program == "tesselminus":
        options += ["--scale-control", repr(float(reading["scale_control"]))]
    if sample.reference:
        options += ["--reference", sample.reference]
    if sample.exclude:
        options += ["--exclude", sample.exclude]
    return options


def tesselbin_arguments(sample):
    """tesselbin's options and inputs for the sample, but for -o, --threads and
    --list-chromosomes; the inputs come after "--", whatever their names."""
    options = ["--bin-size", str(sample.bin_size)]
    if sample.kind in ("bed", "bedgraph", "coverage"):
        options.append("--" + sample.kind)
    if sample.sizes:
        options += ["--sizes", sample.sizes]
    if sample.chromosomes:
        options += ["--chromosomes", ",".join(sample.chromosomes)]
    if sample.model == "domain" and "control" in sample.inputs:
        options.append("--control-counts")
    return options + reading_options(sample) + ["--", *sample.inputs.values()]

"""The workflow's configuration (workflow/config.yaml, or a file given with
--configfile), checked and turned into plain values before any job runs, so
that a wrong key or value stops the workflow with one line naming it."""
import datetime
import math
import os
import re
import shlex
import shutil
from typing import NamedTuple

import yaml

from genomefiles import (Refusal, alignment_format, check_name, chromosome_bins, header_sizes,
                         read_sizes)

PROGRAMS = ("tessel", "tesselminus", "tesselregions", "tesselbin", "tesselfit")
# How tesselbin reads alignments; defaults at the top, overridden per sample.
READ_KEYS = ("fragment_length", "min_mapq", "keep_duplicates", "paired", "scale_control",
             "reference")
SAMPLE_DEFAULT_KEYS = ("sizes", "bin_size", "chromosomes", "mode") + READ_KEYS
TOP_KEYS = {"samples", "frozen_time", "output", "compress", "programs", "seed", *SAMPLE_DEFAULT_KEYS}
SAMPLE_KEYS = {"bam", "bedgraph", "treatment", "control", "parameters", *SAMPLE_DEFAULT_KEYS}
MODES = ("sampled", "posterior")
FROZEN_FORM = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")
# Per-bin memory of a program run: its three per-bin arrays (the state, the
# probability and the bin value: 16 bytes a bin), whatever the number of
# records, which are applied as they are read; the base covers the program's
# read buffers. A cluster job's own Snakemake processes come on top of it
# (resources.py).
BYTES_PER_BIN = 16
# Per-bin memory of tesselbin over the whole genome: two read counters (8 bytes
# a bin), or an exact value and two bits (18 bytes a bin) for bedGraphs.
BINNING_BYTES_PER_BIN = {"alignments": 8, "bedgraph": 18}
BASE_MEMORY_MB = 64
# `parameters: fit`: the sample's parameters are fitted by tesselfit over all
# its chromosomes first. Its memory: one byte a bin of every chromosome, and
# the bin values and the forward values of the one it reads or runs (20 bytes
# a bin), here taken for every bin.
FIT_PARAMETERS = "fit"
FIT_BYTES_PER_BIN = 21


class Sample(NamedTuple):
    name: str
    program: str              # tessel for one input, tesselminus for a pair
    kind: str                 # alignments or bedgraph: what tesselbin reads
    inputs: dict              # bam or bedgraph, or treatment and control -> path
    parameters: str
    sizes: str                # the sizes file; for alignments without one, tesselbin's chrom.sizes
    sizes_given: bool         # sizes comes from the configuration
    bin_size: int
    chromosomes: dict         # chosen chrom -> chromosomeSize (bins), in sizes order
    lengths: dict             # every chrom of the sizes file -> length in bp
    reading: list             # tesselbin's options for reading alignments
    reference: str            # FASTA of CRAM files, or ""
    options: list             # the program's options: --posterior, or --seed N, or none
    mode: str                 # sampled or posterior


class Settings(NamedTuple):
    samples: dict             # name -> Sample, in config order
    output: str
    programs: dict            # program name -> path
    clock: str                # shell prefix that freezes the clock, or ""
    compress: bool


def fail(text):
    raise Refusal(f"config: {text}")


def as_yaml_reads(value):
    """A value as the YAML file would give it: snakemake's --config leaves words
    such as false, true, yes or null as strings."""
    if isinstance(value, str) and value:
        try:
            loaded = yaml.safe_load(value)
        except yaml.YAMLError:
            return value
        if loaded is None or isinstance(loaded, bool):
            return loaded
    return value


def bin_size_of(value, where):
    if isinstance(value, bool) or not isinstance(value, int) or value <= 0 or value >= 2**31:
        fail(f"{where}bin_size must be a positive integer below 2^31, got {value!r}")
    return value


def path_of(value, key, where):
    if not isinstance(value, str) or not value:
        fail(f"{where}{key} must be a file path, got {value!r}")
    return value


def chosen_chromosomes(value, lengths, sizes, bin_size, where):
    if value is None:
        names = list(lengths)
    elif isinstance(value, list) and value and all(isinstance(c, str) for c in value):
        names = [c for c in lengths if c in value]
        for chrom in value:
            if chrom not in lengths:
                fail(f"{where}chromosome {chrom} is not in {sizes}")
            if "," in chrom:
                fail(f"{where}chromosome {chrom!r} holds a comma and cannot be chosen")
    else:
        fail(f"{where}chromosomes must be a list of chromosome names, got {value!r}")
    chromosomes = {c: chromosome_bins(lengths[c], bin_size) for c in names}
    for chrom, bins in chromosomes.items():
        if bins >= 2**31:
            fail(f"{where}chromosome {chrom} has {bins} bins of {bin_size} bp, more than a run takes")
    return chromosomes


def input_kind(name, entry, roles):
    """alignments or bedgraph: the kind of the sample's input files, told from
    their content as tesselbin tells it."""
    formats = {role: alignment_format(entry[role]) for role in roles}
    where = f"sample {name}: "
    if "bam" in roles and formats["bam"] is None:
        fail(f"{where}bam {entry['bam']} is not an alignment file (BAM, CRAM or SAM)")
    if "bedgraph" in roles and formats["bedgraph"] is not None:
        fail(f"{where}bedgraph {entry['bedgraph']} is a {formats['bedgraph']} file: give it as bam")
    if len({fmt is None for fmt in formats.values()}) > 1:
        fail(f"{where}treatment and control must both be alignment files or both bedGraphs")
    return ("bedgraph" if None in formats.values() else "alignments"), formats


def reading_of(settings, kind, program, where):
    """tesselbin's options for reading alignments, from the read keys."""
    given = {key: as_yaml_reads(settings[key]) for key in READ_KEYS if key in settings}
    if kind == "bedgraph":
        return [], ""
    fragment = given.get("fragment_length", 0)
    if fragment != "auto" and (isinstance(fragment, bool) or not isinstance(fragment, int)
                               or not 0 <= fragment <= 1000000):
        fail(f"{where}fragment_length must be auto or a whole number from 0 to 1000000, got {fragment!r}")
    mapq = given.get("min_mapq", 0)
    if isinstance(mapq, bool) or not isinstance(mapq, int) or not 0 <= mapq <= 255:
        fail(f"{where}min_mapq must be a whole number from 0 to 255, got {mapq!r}")
    flags = {}
    for key in ("keep_duplicates", "paired"):
        flags[key] = given.get(key, False)
        if not isinstance(flags[key], bool):
            fail(f"{where}{key} must be true or false, got {flags[key]!r}")
    scale = given.get("scale_control")
    if scale is not None and (isinstance(scale, bool) or not isinstance(scale, (int, float))
                              or not math.isfinite(scale) or scale < 0):
        fail(f"{where}scale_control must be a number of 0 or more (or empty for the depth ratio), got {scale!r}")
    if flags["paired"] and fragment != 0:
        fail(f"{where}fragment_length applies to single reads; paired takes each fragment from its pair")
    reference = given.get("reference") or ""
    if reference:
        path_of(reference, "reference", where)
    options = []
    if fragment != 0:
        options += ["--fragment-length", str(fragment)]
    if mapq:
        options += ["--min-mapq", str(mapq)]
    if flags["keep_duplicates"]:
        options.append("--keep-duplicates")
    if flags["paired"]:
        options.append("--paired")
    if scale is not None and program == "tesselminus":
        options += ["--scale-control", repr(float(scale))]
    if reference:
        options += ["--reference", reference]
    return options, reference


def options_of(mode, seed, where):
    """The program options of a sample's runs: the exact posterior, which needs
    no seed, or the sampled path with the seed when one is given."""
    if mode not in MODES:
        fail(f"{where}mode must be sampled or posterior, got {mode!r}")
    if mode == "posterior":
        return ["--posterior"]
    return [] if seed is None else ["--seed", str(seed)]


def seed_of(config):
    """seed: the programs' --seed, an alternative to frozen_time."""
    seed = config.get("seed")
    if seed is None:
        return None
    if isinstance(seed, bool) or not isinstance(seed, int) or not 0 <= seed <= 2**32 - 1:
        fail(f"seed must be an integer from 0 to 4294967295, got {seed!r}")
    if config.get("frozen_time") not in (None, ""):
        fail("give either seed or frozen_time, not both")
    return seed


def sample_of(name, entry, defaults, output, source, seed=None):
    where = f"sample {name}: "
    if not isinstance(name, str):
        fail(f"sample name {name!r} must be text")
    check_name(name, "sample", source)
    if not isinstance(entry, dict):
        fail(f"{where}expected the keys bam or bedgraph (or treatment and control) and parameters")
    unknown = sorted(set(entry) - SAMPLE_KEYS)
    if unknown:
        fail(f"{where}unknown key {unknown[0]} (known: {', '.join(sorted(SAMPLE_KEYS))})")
    singles = [role for role in ("bam", "bedgraph") if role in entry]
    pair = {"treatment", "control"} & set(entry)
    if len(singles) == 1 and not pair:
        program, roles = "tessel", tuple(singles)
    elif pair == {"treatment", "control"} and not singles:
        program, roles = "tesselminus", ("treatment", "control")
    else:
        fail(f"{where}give either bam or bedgraph (for tessel) or treatment and control (for tesselminus)")
    inputs = {role: path_of(entry[role], role, where) for role in roles}
    if "parameters" not in entry:
        fail(f"{where}parameters (the {program} parameter file) is missing")
    kind, formats = input_kind(name, inputs, roles)
    if kind == "bedgraph":
        for key in READ_KEYS:
            if key in entry:
                fail(f"{where}{key} applies to alignment input (bam, or treatment and control alignments)")
    settings = {**defaults, **{k: v for k, v in entry.items() if k in SAMPLE_DEFAULT_KEYS}}
    if "bin_size" not in settings:
        fail(f"{where}bin_size is missing")
    bin_size = bin_size_of(settings["bin_size"], where)
    reading, reference = reading_of(settings, kind, program, where)
    if "sizes" in settings:
        sizes = path_of(settings["sizes"], "sizes", where)
        lengths = read_sizes(sizes)
    elif kind == "bedgraph":
        fail(f"{where}sizes (the chromosome sizes file) is missing")
    else:
        first = inputs[roles[0]]
        if formats[roles[0]] == "CRAM":
            fail(f"{where}sizes (the chromosome sizes file) is needed for the CRAM file {first}")
        lengths = header_sizes(first, formats[roles[0]])
        for chrom in lengths:
            check_name(chrom, "chromosome", first)
        sizes = os.path.join(*([] if output == "." else [output]), name, "chrom.sizes")
    chromosomes = chosen_chromosomes(settings.get("chromosomes"), lengths, sizes, bin_size, where)
    mode = settings.get("mode", "sampled")
    options = options_of(mode, seed, where)
    return Sample(name, program, kind, inputs, path_of(entry["parameters"], "parameters", where),
                  sizes, "sizes" in settings, bin_size, chromosomes, lengths, reading, reference,
                  options, mode)


def tesselbin_arguments(sample):
    """tesselbin's options and inputs for the sample, but for -o and --threads;
    the inputs come after "--", whatever their names."""
    options = ["--bin-size", str(sample.bin_size)]
    if sample.kind == "bedgraph":
        options.append("--bedgraph")
    if sample.sizes_given:
        options += ["--sizes", sample.sizes]
    if list(sample.chromosomes) != list(sample.lengths):
        options += ["--chromosomes", ",".join(sample.chromosomes)]
    return options + sample.reading + ["--", *sample.inputs.values()]


def binning_memory_mb(sample):
    """tesselbin's memory, for schedulers: it grows with the bins of the genome."""
    bins = sum(chromosome_bins(length, sample.bin_size) for length in sample.lengths.values())
    return BASE_MEMORY_MB + math.ceil(BINNING_BYTES_PER_BIN[sample.kind] * bins / 2**20)


def clock_of(value):
    """The shell prefix that runs a program at a frozen absolute time, so that
    its clock seed, and so its drawn path, is the same on every run."""
    if value is None or value == "":
        return ""
    if isinstance(value, datetime.datetime):  # an unquoted time in YAML
        value = value.strftime("%Y-%m-%d %H:%M:%S")
    try:
        if not (isinstance(value, str) and FROZEN_FORM.fullmatch(value)):
            raise ValueError
        datetime.datetime.strptime(value, "%Y-%m-%d %H:%M:%S")
    except ValueError:
        fail(f"frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\", got {value!r}")
    if not shutil.which("faketime"):
        fail("frozen_time is set, but faketime is not installed (Debian package faketime)")
    return shlex.join(["env", "TZ=UTC", "faketime", "-f", value]) + " "


def compress_of(value):
    """bgzip and tabix outputs: wanted (true), not wanted (false), or where both
    tools are installed (auto)."""
    present = bool(shutil.which("bgzip") and shutil.which("tabix"))
    value = as_yaml_reads(value)
    if value == "auto":
        return present
    if value is True and not present:
        fail("compress is true, but bgzip and tabix are not installed (Debian package tabix)")
    if not isinstance(value, bool):
        fail(f"compress must be auto, true or false, got {value!r}")
    return value


def programs_of(value, repository, needed):
    """Each program's path; those the samples need must be executable files."""
    if not isinstance(value, dict) or set(value) - set(PROGRAMS):
        fail(f"programs must map some of {', '.join(PROGRAMS)} to paths, got {value!r}")
    programs = {name: path_of(value.get(name, os.path.join(repository, "build", name)),
                              f"programs: {name}", "")
                for name in PROGRAMS}
    for name in needed:
        if not (os.path.isfile(programs[name]) and os.access(programs[name], os.X_OK)):
            fail(f"programs: {name}: {programs[name]} is not an executable file "
                 f"(build it, or set its path under programs)")
    return programs


def settings_of(config, repository, source="config"):
    """source names the configuration file in refusals of names."""
    unknown = sorted(set(config) - TOP_KEYS)
    if unknown:
        fail(f"unknown key {unknown[0]} (known: {', '.join(sorted(TOP_KEYS))})")
    entries = config.get("samples")
    if not isinstance(entries, dict) or not entries:
        fail("samples is missing or empty: give one entry per sample")
    defaults = {k: config[k] for k in SAMPLE_DEFAULT_KEYS if k in config and config[k] is not None}
    output = os.path.normpath(path_of(config.get("output", "results"), "output", ""))
    seed = seed_of(config)
    samples = {name: sample_of(name, entry, defaults, output, source, seed) for name, entry in entries.items()}
    needed = sorted({sample.program for sample in samples.values()}) + ["tesselregions", "tesselbin"]
    if any(sample.parameters == FIT_PARAMETERS for sample in samples.values()):
        needed.append("tesselfit")
    return Settings(
        samples=samples,
        output=output,
        programs=programs_of(config.get("programs") or {}, repository, needed),
        clock=clock_of(config.get("frozen_time")),
        compress=compress_of(config.get("compress", "auto")),
    )


def memory_mb(bins):
    """A program run's memory, for schedulers: it grows with the bins."""
    return BASE_MEMORY_MB + math.ceil(BYTES_PER_BIN * bins / 2**20)


def fit_memory_mb(bins):
    """A tesselfit run's memory over the chromosomes of these bin counts."""
    return BASE_MEMORY_MB + math.ceil(FIT_BYTES_PER_BIN * sum(bins) / 2**20)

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

from genomefiles import Refusal, check_name, chromosome_bins, read_sizes

PROGRAMS = ("tessel", "tesselminus", "tesselregions", "tesselfit")
TOP_KEYS = {"samples", "bin_size", "sizes", "chromosomes", "frozen_time", "output",
            "compress", "programs", "mode", "seed"}
SAMPLE_KEYS = {"bedgraph", "treatment", "control", "parameters", "sizes", "bin_size",
               "chromosomes", "mode"}
MODES = ("sampled", "posterior")
FROZEN_FORM = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")
# Per-bin memory of a program run: its three per-bin arrays (the state, the
# probability and the bin value: 16 bytes a bin), whatever the number of
# records, which are applied as they are read; the base covers the program's
# read buffers and Snakemake's job process.
BYTES_PER_BIN = 16
BASE_MEMORY_MB = 64
# `parameters: fit`: the sample's parameters are fitted by tesselfit over all
# its chromosomes first. Its memory: one byte a bin of every chromosome, and
# the bin values and the forward values of the one it reads or runs (20 bytes
# a bin), here taken for every bin.
FIT_PARAMETERS = "fit"
FIT_BYTES_PER_BIN = 21


class Sample(NamedTuple):
    name: str
    program: str              # tessel for one bedGraph, tesselminus for a pair
    inputs: dict              # bedgraph, or treatment and control -> path
    parameters: str
    sizes: str
    bin_size: int
    chromosomes: dict         # chosen chrom -> chromosomeSize (bins), in sizes order
    lengths: dict             # every chrom of the sizes file -> length in bp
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
    else:
        fail(f"{where}chromosomes must be a list of chromosome names, got {value!r}")
    chromosomes = {c: chromosome_bins(lengths[c], bin_size) for c in names}
    for chrom, bins in chromosomes.items():
        if bins >= 2**31:
            fail(f"{where}chromosome {chrom} has {bins} bins of {bin_size} bp, more than a run takes")
    return chromosomes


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
    if config.get("frozen_time") is not None:
        fail("give either seed or frozen_time, not both")
    return seed


def sample_of(name, entry, defaults, seed=None):
    where = f"sample {name}: "
    if not isinstance(name, str):
        fail(f"sample name {name!r} must be text")
    check_name(name, "sample", "config")
    if not isinstance(entry, dict):
        fail(f"{where}expected the keys bedgraph (or treatment and control) and parameters")
    unknown = sorted(set(entry) - SAMPLE_KEYS)
    if unknown:
        fail(f"{where}unknown key {unknown[0]} (known: {', '.join(sorted(SAMPLE_KEYS))})")
    if "bedgraph" in entry and not ({"treatment", "control"} & set(entry)):
        program, roles = "tessel", ("bedgraph",)
    elif {"treatment", "control"} <= set(entry) and "bedgraph" not in entry:
        program, roles = "tesselminus", ("treatment", "control")
    else:
        fail(f"{where}give either bedgraph (for tessel) or treatment and control (for tesselminus)")
    inputs = {role: path_of(entry[role], role, where) for role in roles}
    settings = {**defaults, **{k: v for k, v in entry.items() if k in ("sizes", "bin_size", "chromosomes", "mode")}}
    if "parameters" not in entry:
        fail(f"{where}parameters (the {program} parameter file) is missing")
    if "sizes" not in settings:
        fail(f"{where}sizes (the chromosome sizes file) is missing")
    if "bin_size" not in settings:
        fail(f"{where}bin_size is missing")
    sizes = path_of(settings["sizes"], "sizes", where)
    bin_size = bin_size_of(settings["bin_size"], where)
    lengths = read_sizes(sizes)
    chromosomes = chosen_chromosomes(settings.get("chromosomes"), lengths, sizes, bin_size, where)
    mode = settings.get("mode", "sampled")
    options = options_of(mode, seed, where)
    return Sample(name, program, inputs, path_of(entry["parameters"], "parameters", where),
                  sizes, bin_size, chromosomes, lengths, options, mode)


def clock_of(value):
    """The shell prefix that runs a program at a frozen absolute time, so that
    its clock seed, and so its drawn path, is the same on every run."""
    if value is None:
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


def settings_of(config, repository):
    unknown = sorted(set(config) - TOP_KEYS)
    if unknown:
        fail(f"unknown key {unknown[0]} (known: {', '.join(sorted(TOP_KEYS))})")
    entries = config.get("samples")
    if not isinstance(entries, dict) or not entries:
        fail("samples is missing or empty: give one entry per sample")
    defaults = {k: config[k] for k in ("sizes", "bin_size", "chromosomes", "mode") if k in config}
    output = path_of(config.get("output", "results"), "output", "")
    seed = seed_of(config)
    samples = {name: sample_of(name, entry, defaults, seed) for name, entry in entries.items()}
    needed = sorted({sample.program for sample in samples.values()}) + ["tesselregions"]
    if any(sample.parameters == FIT_PARAMETERS for sample in samples.values()):
        needed.append("tesselfit")
    return Settings(
        samples=samples,
        output=os.path.normpath(output),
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

"""The workflow's configuration (workflow/config.yaml, or the files given with
--configfile), checked before any job runs, so that a wrong key or value stops
the workflow with one line naming it. The schema (schemas/config.schema.yaml)
checks the form of every key and the rules between keys it can state; what it
cannot say is checked here: that each key's file is there, what the input
files hold, and the rules that need them or the top level's defaults."""
import datetime
import gzip
import os
import shutil
import sys
import zlib
from typing import NamedTuple

import yaml
from snakemake.exceptions import WorkflowError
from snakemake.utils import validate

SCHEMA = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                      "schemas", "config.schema.yaml")
PROGRAMS = ("tessel", "tesselminus", "tesselregions", "tesselbin", "tesselfit", "tesseldomain")
# The model of each program; alignment samples run the domain model unless
# their model key names tessel's (count) or tesselminus's (difference).
MODEL_PROGRAMS = {"domain": "tesseldomain", "count": "tessel", "difference": "tesselminus"}
# How tesselbin reads alignments; defaults at the top, overridden per sample.
READ_FILTER_KEYS = ("fragment_length", "min_mapq", "keep_duplicates", "paired", "scale_control")
READ_KEYS = READ_FILTER_KEYS + ("reference", "exclude")
SAMPLE_DEFAULT_KEYS = ("sizes", "bin_size", "chromosomes", "mode") + READ_KEYS
# Keys of true or false: snakemake's --config leaves false, true, yes or no as
# words, which are read here as the YAML file would read them.
FLAG_KEYS = ("compress", "keep_duplicates", "paired")
TIME_FORM = "%Y-%m-%d %H:%M:%S"
# `parameters: fit`: tesselfit fits the sample's parameters over all its
# chromosomes first.
FIT_PARAMETERS = "fit"
GZIP_MAGIC = b"\x1f\x8b"


class Refusal(Exception):
    """A configuration the workflow will not run; its text is one line naming
    the key and the value, or the file and line."""


class Sample(NamedTuple):
    name: str
    program: str              # tesseldomain, or tessel for one input and tesselminus for a pair
    kind: str                 # alignments or bedgraph: what tesselbin reads
    inputs: dict              # bam or bedgraph, or treatment and control -> path
    parameters: str
    sizes: str                # the sizes file, or "" for the chromosomes of the header
    bin_size: int
    chromosomes: list         # the chromosomes chosen, or None for all of them
    reading: dict             # how tesselbin reads alignments: fragment_length, min_mapq,
                              # keep_duplicates, paired, and scale_control where given
    reference: str            # FASTA of CRAM files, or ""
    exclude: str              # BED of regions whose reads are dropped (a blacklist), or ""
    mode: str                 # sampled or posterior
    seed: int                 # the seed of sampled runs, or None for the clock's
    source: str               # the file the chromosome list comes from: sizes, or the first input
    model: str                # domain, count or difference


class Settings(NamedTuple):
    samples: dict             # name -> Sample, in config order
    output: str
    programs: dict            # program name -> path
    frozen_time: str          # the time every program call runs at, or None
    compress: bool
    batches: int              # a sample of more chromosomes runs them in this many batch jobs


def fail(text):
    raise Refusal(f"config: {text}")


def refuse_duplicate_keys(path):
    """A key given twice in a configuration file, which YAML and JSON readers
    take silently as its last value, is refused with its line."""
    try:
        with open(path, "rb") as data:
            root = yaml.compose(data, Loader=yaml.SafeLoader)
    except yaml.YAMLError:
        return  # JSON that YAML does not read; snakemake read it as JSON
    pending = [(root, [])]
    while pending:
        node, where = pending.pop()
        if isinstance(node, yaml.SequenceNode):
            pending += [(item, where) for item in node.value]
        if not isinstance(node, yaml.MappingNode):
            continue
        first = {}
        for key, value in node.value:
            line = key.start_mark.line + 1
            if not isinstance(key, yaml.ScalarNode):
                continue
            if key.value in first:
                what = (f"sample {key.value}" if where == ["samples"]
                        else f"key {key.value}" + (f" of {': '.join(where)}" if where else ""))
                raise Refusal(f"{path} line {line}: {what} is given twice (first at line {first[key.value]})")
            first[key.value] = line
            pending.append((value, where + [str(key.value)]))


def read_as_given(config):
    """The configuration as the schema checks it: an empty value is a key left
    out; words for true and false, and an unquoted time, as the file means them."""
    def normal(entries):
        for key in [key for key, value in entries.items() if value is None or value == ""]:
            del entries[key]
        for key in FLAG_KEYS:
            if isinstance(entries.get(key), str):
                try:
                    word = yaml.safe_load(entries[key])
                except yaml.YAMLError:
                    continue
                if isinstance(word, bool):
                    entries[key] = word
    normal(config)
    if isinstance(config.get("frozen_time"), datetime.datetime):
        config["frozen_time"] = config["frozen_time"].strftime(TIME_FORM)
    if isinstance(config.get("samples"), dict):
        for entry in config["samples"].values():
            if isinstance(entry, dict):
                normal(entry)


def schema_refusal(error, source):
    """One line for the first thing the schema finds wrong: the key, where it
    is, and the value, said with the schema's description of a valid value."""
    path, subject = list(error.absolute_path), ""
    if path[:1] == ["samples"] and len(path) > 1:
        path, subject = path[2:], f"sample {path[1]}"
    for part in path:
        subject += f"[{part}]" if isinstance(part, int) else (": " if subject else "") + str(part)
    described = error.schema.get("description", error.message) if isinstance(error.schema, dict) else error.message
    within = subject + ": " if subject else ""
    if "propertyNames" in error.schema_path:
        return f"{source}: sample name {error.instance!r} {described}"
    if error.validator == "additionalProperties":
        known = sorted(error.schema.get("properties", {}))
        unknown = sorted(set(error.instance) - set(known))[0]
        return f"config: {within}unknown key {unknown} (known: {', '.join(known)})"
    if error.validator == "required":
        missing = next(name for name in error.validator_value if name not in error.instance)
        about = error.schema.get("properties", {}).get(missing, {}).get("description")
        return f"config: {within}{missing}{f' ({about})' if about else ''} is missing"
    if error.validator == "minProperties":
        return f"config: {subject} is empty: give {described}"
    if error.validator == "not" and path:
        return f"config: {subject} {described}"
    if isinstance(error.instance, dict):
        return f"config: {within}{described}"
    return f"config: {subject} must be {described}, got {error.instance!r}"


def check_form(config, source):
    """The schema's check; its defaults are filled in."""
    try:
        validate(config, SCHEMA)
    except WorkflowError as error:
        cause = error.__context__
        if cause is None or not hasattr(cause, "validator"):
            raise
        raise Refusal(schema_refusal(cause, source)) from None


def alignment_format(path):
    """BAM, CRAM or SAM when the file is one of these (plain or compressed), told
    from its first bytes as htslib tells them; None for any other file, such as
    a bedGraph."""
    try:
        with open(path, "rb") as raw:
            head = raw.read(4)
            if head == b"CRAM":
                return "CRAM"
            raw.seek(0)
            stream = gzip.GzipFile(fileobj=raw) if head[:2] == GZIP_MAGIC else raw
            start = stream.read(4096)
    except (gzip.BadGzipFile, EOFError, zlib.error):
        return None
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None
    if start[:4] == b"BAM\1":
        return "BAM"
    first = start.split(b"\n", 1)[0]
    if first[:1] == b"@" and first[1:3].isalpha() and first[3:4] == b"\t":
        return "SAM"
    fields = first.split(b"\t")
    if len(fields) >= 11 and fields[1].isdigit() and fields[3].isdigit():
        return "SAM"
    return None


def input_kind(name, inputs):
    """alignments or bedgraph: the kind of the sample's input files, told from
    their content as tesselbin tells it."""
    formats = {role: alignment_format(path) for role, path in inputs.items()}
    where = f"sample {name}: "
    if "bam" in inputs and formats["bam"] is None:
        fail(f"{where}bam {inputs['bam']} is not an alignment file (BAM, CRAM or SAM)")
    if "bedgraph" in inputs and formats["bedgraph"] is not None:
        fail(f"{where}bedgraph {inputs['bedgraph']} is a {formats['bedgraph']} file: give it as bam")
    if len({fmt is None for fmt in formats.values()}) > 1:
        fail(f"{where}treatment and control must both be alignment files or both bedGraphs")
    return "bedgraph" if None in formats.values() else "alignments"


def reading_of(settings, where):
    """The read keys' values of an alignment sample."""
    if settings["paired"] and settings["fragment_length"] != 0:
        fail(f"{where}fragment_length applies to single reads; paired takes each fragment from its pair")
    return {key: settings[key] for key in READ_FILTER_KEYS if key in settings}


def domain_file(path):
    """Whether a parameter file is one of the domain model (its first named
    value is model domain)."""
    try:
        with open(path, encoding="utf-8-sig", errors="replace") as lines:
            for line in lines:
                words = line.split("#", 1)[0].split()
                if words:
                    return words[:2] == ["model", "domain"]
    except OSError as error:
        raise Refusal(f"{path}: cannot be read ({error.strerror or error})") from None
    return False


def require_parameters(name, entry, roles):
    """A sample of tessel's or tesselminus's model (its model key, or a bedGraph) names
    its parameter file; the domain model's default is fit."""
    model = entry.get("model", "count" if "bedgraph" in roles else "domain")
    if "parameters" not in entry and model != "domain":
        fail(f"sample {name}: parameters (the program's parameter file, or fit) is missing")


def model_of(name, entry, kind, roles):
    """The sample's model: the domain model by default for alignments, the
    count and difference models by the model key or for bedGraphs (whose values the
    domain model cannot take apart)."""
    where = f"sample {name}: "
    pair = "treatment" in roles
    model = entry.get("model", "domain" if kind == "alignments" else ("difference" if pair else "count"))
    if model == "domain" and kind != "alignments":
        fail(f"{where}model domain takes alignment files (its counts come from the reads), not bedGraphs")
    if model != "domain" and (model == "difference") != pair:
        fail(f"{where}model {model} takes " + ("treatment and control" if model == "difference" else "bam or bedgraph"))
    if "parameters" not in entry and model != "domain":
        fail(f"{where}parameters (the program's parameter file, or fit) is missing")
    return model


def require_domain_file(name, entry, model, roles):
    """A domain sample's parameter file, when it names one, is of the domain
    model: a file of tessel or tesselminus there is a model key left out."""
    parameters = entry.get("parameters")
    if model == "domain" and parameters not in (None, FIT_PARAMETERS) and not domain_file(parameters):
        pair = "treatment" in roles
        fail(f"sample {name}: parameters {parameters} is not a domain model file (tesselfit domain writes one); "
             f"give model: {'difference' if pair else 'count'} for a parameter file of "
             f"{'tesselminus' if pair else 'tessel'}")


def require_files(where, files):
    """Each key's file is there to be read: a line naming the sample and the key
    instead of Snakemake's missing input, before any job."""
    for key, path in files.items():
        if not os.path.exists(path):
            fail(f"{where}{key} {path} does not exist")
        if os.path.isdir(path):
            fail(f"{where}{key} {path} is a folder, not a file")
        if not os.access(path, os.R_OK):
            fail(f"{where}{key} {path} cannot be read (no permission)")


def require_own_control(where, inputs):
    """A control that is the treatment's own file, under another name or through
    a link, would subtract the reads from themselves: no region, and no word."""
    if "control" not in inputs:
        return
    treatment, control = os.stat(inputs["treatment"]), os.stat(inputs["control"])
    if (treatment.st_dev, treatment.st_ino) == (control.st_dev, control.st_ino):
        fail(f"{where}control {inputs['control']} is the treatment's file {inputs['treatment']} "
             f"(device {control.st_dev}, inode {control.st_ino}): give the control its own file")


def sample_of(name, entry, defaults, seed):
    where = f"sample {name}: "
    roles = [role for role in ("bam", "bedgraph", "treatment", "control") if role in entry]
    inputs = {role: entry[role] for role in roles}
    require_parameters(name, entry, roles)
    require_files(where, inputs)
    require_own_control(where, inputs)
    kind = input_kind(name, inputs)
    model = model_of(name, entry, kind, roles)
    program = MODEL_PROGRAMS[model]
    # The schema refuses these beside bedgraph; a pair is told one of bedGraphs here.
    if kind == "bedgraph":
        for key in READ_KEYS:
            if key in entry:
                fail(f"{where}{key} applies to alignment input (bam, or treatment and control alignments)")
    settings = {**defaults, **{key: value for key, value in entry.items() if key in SAMPLE_DEFAULT_KEYS}}
    if "bin_size" not in settings:
        fail(f"{where}bin_size is missing")
    if "sizes" not in settings and kind == "bedgraph":
        fail(f"{where}sizes (the chromosome sizes file) is missing")
    # The domain model's runs are exact posteriors unless the sample says otherwise.
    mode = entry.get("mode", "posterior") if model == "domain" else settings["mode"]
    alignments = kind == "alignments"
    reading = reading_of(settings, where) if alignments else {}
    keys = ("sizes", "reference", "exclude") if alignments else ("sizes",)
    require_files(where, {key: settings[key] for key in keys if key in settings})
    if entry.get("parameters", FIT_PARAMETERS) != FIT_PARAMETERS:
        require_files(where, {"parameters": entry["parameters"]})
    require_domain_file(name, entry, model, roles)
    return Sample(name, program, kind, inputs, entry.get("parameters", FIT_PARAMETERS), settings.get("sizes", ""),
                  settings["bin_size"], settings.get("chromosomes"),
                  reading,
                  settings.get("reference", "") if alignments else "",
                  settings.get("exclude", "") if alignments else "", mode, seed,
                  settings.get("sizes") or inputs[roles[0]], model)


def frozen_time_of(value):
    """The frozen time, a real one, with faketime there to freeze the clock at it."""
    if value is None:
        return None
    try:
        datetime.datetime.strptime(value, TIME_FORM)
    except ValueError:
        fail(f"frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\", got {value!r}")
    if not shutil.which("faketime"):
        fail("frozen_time is set, but faketime is not installed (Debian package faketime)")
    return value


def compress_of(value):
    """bgzip and tabix outputs: wanted (true), not wanted (false), or where both
    tools are installed (auto)."""
    present = bool(shutil.which("bgzip") and shutil.which("tabix"))
    if value == "auto":
        return present
    if value and not present:
        fail("compress is true, but bgzip and tabix are not installed (Debian package tabix)")
    return value


def programs_of(given, repository, needed):
    """Each program's path; those the samples need must be executable files."""
    programs = {name: given.get(name, os.path.join(repository, "build", name)) for name in PROGRAMS}
    for name in needed:
        if not (os.path.isfile(programs[name]) and os.access(programs[name], os.X_OK)):
            fail(f"programs: {name}: {programs[name]} is not an executable file "
                 f"(build it, or set its path under programs)")
    return programs


def signal_reader_of(samples):
    """The report reads the treatment's reads in regions of a treatment/control
    alignment sample from its signal bigWig (its observation files hold
    differences), with pyBigWig."""
    pairs = [name for name, sample in samples.items()
             if sample.kind == "alignments" and sample.program == "tesselminus"]
    if not pairs:
        return
    try:
        import pyBigWig  # noqa: F401
    except ImportError:
        fail(f"sample {pairs[0]}: its reads in regions are read from its signal bigWig with pyBigWig, "
             f"which {sys.executable} cannot import (Debian package python3-pybigwig)")


def settings_of(config, repository, source="config"):
    """The checked configuration; source names the configuration files in
    refusals of names. The schema's defaults are filled into config."""
    read_as_given(config)
    check_form(config, source)
    seed = config.get("seed")
    defaults = {key: config[key] for key in SAMPLE_DEFAULT_KEYS if key in config}
    samples = {name: sample_of(name, entry, defaults, seed) for name, entry in config["samples"].items()}
    signal_reader_of(samples)
    needed = sorted({sample.program for sample in samples.values()}) + ["tesselregions", "tesselbin"]
    if any(sample.parameters == FIT_PARAMETERS for sample in samples.values()):
        needed.append("tesselfit")
    return Settings(
        samples=samples,
        output=os.path.normpath(config["output"]),
        programs=programs_of(config["programs"], repository, needed),
        frozen_time=frozen_time_of(config.get("frozen_time")),
        compress=compress_of(config["compress"]),
        batches=config["batches"],
    )

"""The workflow's configuration (workflow/config.yaml, or the files given with
--configfile), checked before any job runs, so that a wrong key or value stops
the workflow with one line naming it. The schema (schemas/config.schema.yaml)
checks the form of every key and the rules between keys it can state; what it
cannot say is checked here: that each key's file is there, what the input
files hold, and the rules that need them or the top level's defaults. Every
refusal is one line that names the sample, the key and what to give instead."""
import datetime
import difflib
import gzip
import os
import shutil
import subprocess
import sys
import zlib
from typing import NamedTuple

import yaml
from snakemake.exceptions import WorkflowError
from snakemake.utils import validate

SCHEMA = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                      "schemas", "config.schema.yaml")
PROGRAMS = ("tessel", "tesselminus", "tesselregions", "tesselbin", "tesselfit", "tesseldomain", "tesselcontrast")
# The program of each model; samples of reads run the domain model unless
# their model key names tessel's (count) or tesselminus's (difference).
MODEL_PROGRAMS = {"domain": "tesseldomain", "count": "tessel", "difference": "tesselminus"}
# A sample's input keys: one file (bam: alignments, reads: BED reads,
# bedgraph: binned values, coverage: a per-base coverage track of reads), or a
# treatment and its control of one kind; a coverage track takes a control's
# track beside it (coverage: and control:).
INPUT_KEYS = ("bam", "reads", "bedgraph", "coverage", "treatment", "control")
# How tesselbin reads reads (and a coverage track's read length); defaults at
# the top, overridden per sample.
READ_FILTER_KEYS = ("fragment_length", "min_mapq", "keep_duplicates", "paired", "scale_control", "read_length")
READ_KEYS = READ_FILTER_KEYS + ("reference", "exclude")
SAMPLE_DEFAULT_KEYS = ("sizes", "bin_size", "chromosomes", "mode") + READ_KEYS
# The read keys each kind of input takes: BED reads have no mapping quality,
# duplicate flag, pairs or reference; a bedGraph has no reads; a coverage
# track has only the length of its reads.
KIND_READ_KEYS = {"alignments": tuple(key for key in READ_KEYS if key != "read_length"),
                  "bed": ("fragment_length", "scale_control", "exclude"), "bedgraph": (),
                  "coverage": ("read_length", "scale_control")}
# Each kind of input file as a refusal names it, and the key that takes it alone.
KIND_NAMES = {"alignments": "an alignment file (BAM, CRAM or SAM)", "bed": "a BED of reads",
              "bedgraph": "a bedGraph", "coverage": "a coverage track"}
KIND_KEYS = {"alignments": "bam", "bed": "reads", "bedgraph": "bedgraph", "coverage": "coverage"}
KIND_KEYS_KIND = {key: kind for kind, key in KIND_KEYS.items()}
# Keys of true or false: snakemake's --config leaves false, true, yes or no as
# words, which are read here as the YAML file would read them.
FLAG_KEYS = ("compress", "keep_duplicates", "paired")
TIME_FORM = "%Y-%m-%d %H:%M:%S"
# `parameters: fit`: tesselfit fits the sample's parameters over all its
# chromosomes first.
FIT_PARAMETERS = "fit"
GZIP_MAGIC = b"\x1f\x8b"
BIGWIG_MAGICS = (b"\x26\xfc\x8f\x88", b"\x88\x8f\xfc\x26")


class Refusal(Exception):
    """A configuration the workflow will not run; its text is one line naming
    the key and the value, or the file and line."""


class Sample(NamedTuple):
    name: str
    program: str              # tesseldomain, or tessel for one input and tesselminus for a pair
    kind: str                 # alignments, bed (BED reads), bedgraph or coverage: what tesselbin reads
    inputs: dict              # bam, reads, bedgraph or coverage, or treatment and control -> path
    parameters: str
    sizes: str                # the sizes file, or "" for the chromosomes of the header
    bin_size: int
    chromosomes: list         # the chromosomes chosen, or None for all of them
    reading: dict             # how tesselbin reads alignments: fragment_length, min_mapq,
                              # keep_duplicates, paired, and scale_control where given; a
                              # coverage track: read_length where given
    reference: str            # FASTA of CRAM files, or ""
    exclude: str              # BED of regions whose reads are dropped (a blacklist), or ""
    mode: str                 # sampled or posterior
    seed: int                 # the seed of sampled runs, or None for the clock's
    source: str               # the file the chromosome list comes from: sizes, or the first input
    model: str                # domain, count or difference
    notes: tuple = ()         # what the binning log says of the sample's keys: a top-level
                              # default that does not apply to it, and why
    condition: str = None     # the condition it is a replicate of, or None
    spikein: float = None     # its spike-in reads, or None

    @property
    def of_reads(self):
        """Whether tesselbin counts reads (alignments or BED reads) for it,
        and writes their bigWigs."""
        return self.kind in ("alignments", "bed")


class Settings(NamedTuple):
    samples: dict             # name -> Sample, in config order
    output: str
    programs: dict            # program name -> path
    frozen_time: str          # the time every program call runs at, or None
    compress: bool
    batches: int              # a sample of more chromosomes runs them in this many batch jobs
    conditions: dict = {}     # condition -> its replicates' sample names, in config order
    contrasts: dict = {}      # contrast -> [first, second] condition
    replicate_calls: bool = True  # whether each replicate of a condition is also called alone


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
        if list(error.absolute_path)[:1] == ["contrasts"]:
            return f"{source}: contrast name {error.instance!r} must be {described}"
        return f"{source}: sample name {error.instance!r} {described}"
    if error.validator == "additionalProperties":
        known = sorted(error.schema.get("properties", {}))
        unknown = sorted(set(error.instance) - set(known))[0]
        return f"config: {within}unknown key {unknown}{key_hint(unknown, known)} (known: {', '.join(known)})"
    if error.validator == "oneOf" and subject.startswith("sample ") and ": " not in subject:
        return f"config: {subject}: {inputs_refusal(error.instance)}"
    if error.validator == "required":
        missing = next(name for name in error.validator_value if name not in error.instance)
        about = error.schema.get("properties", {}).get(missing, {}).get("description")
        return f"config: {within}{missing}{f' ({about})' if about else ''} is missing"
    if error.validator == "minProperties":
        return f"config: {subject} is empty: give {described}"
    if error.validator == "not" and path:
        return f"config: {subject}: {described}"
    if isinstance(error.instance, dict):
        return f"config: {within}{described}"
    return f"config: {subject} must be {described}, got {error.instance!r}"


def key_hint(unknown, known):
    """What an unknown key may have meant: the known key it is closest to;
    a BED of reads, which users call bed, is given as reads."""
    if unknown in ("bed", "beds"):
        return ": a BED of reads is given as reads"
    close = difflib.get_close_matches(unknown, known, n=1)
    return f": did you mean {close[0]}?" if close else ""


def inputs_refusal(entry):
    """What is wrong with a sample's input keys, and what to give instead."""
    given = [key for key in INPUT_KEYS if key in entry]
    single = "bam: (alignments), reads: (BED reads), bedgraph: or coverage: (a coverage track)"
    if not given:
        return f"no input: give {single}, or treatment: and control:"
    if given == ["treatment"]:
        return ("treatment: has no control: beside it; use bam: for a treatment without a control "
                "(reads: for BED reads, bedgraph: for a bedGraph)")
    if given == ["control"]:
        return "control: has no treatment: beside it: give the treatment as treatment:"
    return (f"{' and '.join(key + ':' for key in given)} are given together: give one of {single}, "
            "or treatment: and control:")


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
    a bedGraph. Its first 4 kB of text (decompressed) beside it."""
    try:
        with open(path, "rb") as raw:
            head = raw.read(4)
            if head == b"CRAM":
                return "CRAM", b""
            raw.seek(0)
            stream = gzip.GzipFile(fileobj=raw) if head[:2] == GZIP_MAGIC else raw
            start = stream.read(4096)
    except (gzip.BadGzipFile, EOFError, zlib.error):
        return None, b""
    if start[:4] == b"BAM\1":
        return "BAM", start
    first = start.split(b"\n", 1)[0]
    if first[:1] == b"@" and first[1:3].isalpha() and first[3:4] == b"\t":
        return "SAM", start
    fields = first.split(b"\t")
    if len(fields) >= 11 and fields[1].isdigit() and fields[3].isdigit():
        return "SAM", start
    return None, start


def is_number(text):
    try:
        float(text)
    except ValueError:
        return False
    return True


def text_kind(start):
    """bed or bedgraph: what the first data line of a text file holds. A
    bedGraph line is chrom, start, end and a numeric value; a BED line of reads
    has three fields, a name that is not a number in the fourth, or a strand
    (+, - or .) in the sixth. None where its first 4 kB hold no data line
    (an empty file, a long header)."""
    for line in start.split(b"\n"):
        fields = line.split()
        if not fields or fields[0] in (b"track", b"browser") or fields[0].startswith(b"#"):
            continue
        if len(fields) == 3 or (len(fields) >= 6 and fields[5] in (b"+", b"-", b".")):
            return "bed"
        return "bedgraph" if len(fields) >= 4 and is_number(fields[3]) else "bed"
    return None


def file_kind(where, key, path):
    """alignments, bed or bedgraph: the kind of an input file, told from its
    content, and its format as a refusal names it; coverage for a bigWig;
    None (and "") for text without a data line to tell it by."""
    try:
        with open(path, "rb") as raw:
            if raw.read(4) in BIGWIG_MAGICS:
                return "coverage", "a bigWig"
        fmt, start = alignment_format(path)
    except OSError as error:
        fail(f"{where}{key}: {path} cannot be read ({error.strerror or error})")
    if fmt is not None:
        return "alignments", f"a {fmt} file"
    kind = text_kind(start)
    return kind, KIND_NAMES.get(kind, "")


def input_kind(name, inputs):
    """alignments, bed or bedgraph: the kind of the sample's input files, told
    from their content as tesselbin reads it; a file under another kind's key
    is refused with the key that takes it."""
    where = f"sample {name}: "
    kinds = {key: file_kind(where, key, path) for key, path in inputs.items()}
    # A coverage track is a bedGraph or a bigWig: its key tells a bedGraph's,
    # and a control beside it is one too.
    for key in ("coverage", "control") if "coverage" in kinds else ():
        if key in kinds and kinds[key][0] in ("bedgraph", None):
            kinds[key] = ("coverage", kinds[key][1])
    for key, (kind, what) in kinds.items():
        if kind is None:  # a file of its key's kind, or of its partner's
            other = kinds.get({"treatment": "control", "control": "treatment"}.get(key), (None,))[0]
            kinds[key] = (KIND_KEYS_KIND.get(key, other or "bedgraph"), what)
    for key, (kind, what) in kinds.items():
        if key in KIND_KEYS.values() and KIND_KEYS[kind] != key:
            fail(f"{where}{key}: {inputs[key]} is {what}, not {KIND_NAMES[KIND_KEYS_KIND[key]]}: "
                 f"give it as {KIND_KEYS[kind]}:")
    treatment = treatment_key(inputs)
    if "control" in kinds and kinds[treatment][0] != kinds["control"][0]:
        fail(f"{where}{treatment}: {inputs[treatment]} is {kinds[treatment][1]} and control: {inputs['control']} "
             f"is {kinds['control'][1]}: give a treatment and a control of one kind")
    return next(iter(kinds.values()))[0]


def reading_of(where, kind, entry, defaults, given):
    """How tesselbin reads the sample's reads: the read keys of its kind, the
    sample's own over the top level's (defaults; given: the keys the
    configuration gave there), and a note on each of the top level's that
    gives way. A default of the top level applies where it can: fragment_length
    to single reads, not to paired ones, which take each fragment from its
    pair; paired not to a sample whose own fragment_length counts single
    reads; the alignment keys not to BED reads, no read key to a bedGraph. The
    sample's own keys that cannot go together are refused."""
    for key in READ_KEYS:
        if key in entry and key not in KIND_READ_KEYS[kind]:
            if key == "read_length":
                fail(f"{where}read_length: applies to a coverage track (coverage:), not to {KIND_NAMES[kind]}: "
                     f"leave it out")
            fail(f"{where}{key}: applies to alignment files (BAM, CRAM, SAM), not to BED reads: leave it out"
                 if kind == "bed" else
                 f"{where}{key}: applies to reads (bam:, reads:, or treatment: and control: of reads), "
                 f"not to {'bedGraphs' if kind == 'bedgraph' else 'coverage tracks'}: leave it out")
    own = {key: entry[key] for key in KIND_READ_KEYS[kind] if key in entry}
    inherited = {key: defaults[key] for key in KIND_READ_KEYS[kind] if key in defaults and key not in own}
    notes = [f"{key}: {shown(defaults[key])} of the top level does not apply to {KIND_NAMES[kind]}"
             for key in READ_KEYS if key in given and key not in KIND_READ_KEYS[kind]]
    settings = {**inherited, **own}
    # Both on can only come from keys given (their defaults are off).
    if settings.get("paired") and settings.get("fragment_length", 0) != 0:
        if "paired" in own and "fragment_length" in own:
            fail(f"{where}fragment_length: applies to single reads, and paired: true takes each fragment from "
                 f"its pair: leave one of them out")
        if "fragment_length" in own:
            del settings["paired"]
            notes.append(f"paired: true of the top level does not apply: the sample's fragment_length: "
                         f"{shown(own['fragment_length'])} counts single reads")
        else:
            del settings["fragment_length"]
            notes.append(f"fragment_length: {shown(inherited['fragment_length'])} of the top level does not apply: "
                         f"paired reads take each fragment from its pair")
    return settings, notes


def shown(value):
    """A value as the configuration file gives it."""
    return {True: "true", False: "false"}.get(value, value) if isinstance(value, bool) else value


def model_of(where, entry, kind, pair):
    """The sample's model: the domain model by default for reads and coverage
    tracks (their reads binned), the count and difference models by the model
    key or for bedGraphs (whose values the domain model cannot take apart)."""
    model = entry.get("model", "domain" if kind != "bedgraph" else ("difference" if pair else "count"))
    if model == "domain" and kind == "bedgraph":
        fail(f"{where}model: domain takes reads (alignment files or BED reads), not bedGraphs: "
             f"give model: {'difference' if pair else 'count'}")
    if model == "difference" and not pair:
        fail(f"{where}model: difference takes treatment: and control:; give model: count for one input")
    if model == "count" and pair:
        fail(f"{where}model: count takes one input (bam:, reads: or bedgraph:); "
             f"give model: difference for a treatment and its control")
    if "parameters" not in entry and model != "domain":
        fail(f"{where}parameters: is missing: model {model} needs the program's parameter file, or fit")
    return model


def require_domain_file(where, parameters, model, pair, tesselfit):
    """A domain sample's parameter file, when it names one, is of the domain
    model, as `tesselfit describe domain` reads it: a file of tessel or
    tesselminus there is a model key left out."""
    if model != "domain" or parameters == FIT_PARAMETERS:
        return
    require_program("tesselfit", tesselfit)
    described = subprocess.run([tesselfit, "describe", "domain", parameters], capture_output=True, text=True)
    if described.returncode == 0:
        return
    reason = (described.stderr.strip() or f"{parameters}: tesselfit describe failed").splitlines()[0]
    reason = reason.removeprefix("tesselfit: ")
    other = ""
    if reason.endswith("not a domain parameter file (tesselfit domain writes one)"):
        other = (f"; give model: {'difference' if pair else 'count'} for a parameter file of "
                 f"{'tesselminus' if pair else 'tessel'}")
    fail(f"{where}parameters: {reason}{other}")


def require_files(where, files):
    """Each key's file is there to be read: a line naming the sample and the key
    instead of Snakemake's missing input, before any job. A parameter file's
    key also takes fit."""
    for key, path in files.items():
        if not os.path.exists(path):
            place = "" if os.path.isabs(path) else f" in {os.getcwd()}, where snakemake runs"
            problem, why = f"does not exist{place}", place
        elif os.path.isdir(path):
            problem, why = "is a folder, not a file", " (a folder)"
        elif not os.access(path, os.R_OK):
            problem, why = "cannot be read (no permission)", " (no permission to read it)"
        else:
            continue
        if key == "parameters":
            fail(f"{where}parameters: {path} is neither fit nor a readable file{why}: give fit, or a parameter file's path")
        fail(f"{where}{key}: {path} {problem}")


def treatment_key(inputs):
    """The key of the treatment beside a control: treatment, or coverage."""
    return "coverage" if "coverage" in inputs else "treatment"


def require_own_control(where, inputs):
    """A control that is the treatment's own file, under another name or through
    a link, would subtract the reads from themselves: no region, and no word."""
    if "control" not in inputs:
        return
    treatment, control = os.stat(inputs[treatment_key(inputs)]), os.stat(inputs["control"])
    if (treatment.st_dev, treatment.st_ino) == (control.st_dev, control.st_ino):
        fail(f"{where}control: {inputs['control']} is the treatment's file {inputs[treatment_key(inputs)]} "
             f"(device {control.st_dev}, inode {control.st_ino}): give the control its own file")


def sample_of(name, entry, defaults, given, seed, tesselfit):
    """defaults: the top level's values of the keys a sample may give; given:
    those of them the configuration gave (the others are the schema's);
    tesselfit: the program that reads a domain parameter file."""
    where = f"sample {name}: "
    inputs = {key: entry[key] for key in INPUT_KEYS if key in entry}
    pair = "control" in inputs
    require_files(where, inputs)
    require_own_control(where, inputs)
    kind = input_kind(name, inputs)
    model = model_of(where, entry, kind, pair)
    program = MODEL_PROGRAMS[model]
    reading, notes = reading_of(where, kind, entry, defaults, given)
    settings = {**defaults, **{key: value for key, value in entry.items() if key in SAMPLE_DEFAULT_KEYS}}
    if "bin_size" not in settings:
        fail(f"{where}bin_size: is missing: give it at the top level or in the sample (1000 for the domain model)")
    if "sizes" not in settings and kind == "coverage":
        fail(f"{where}sizes: is missing: give the chromosome sizes file of the coverage track's genome")
    if "sizes" not in settings and kind != "alignments":
        fail(f"{where}sizes: is missing: {KIND_NAMES[kind]} names no chromosome lengths; "
             f"give the chromosome sizes file")
    # The domain model's runs are exact posteriors unless the sample says otherwise.
    mode = entry.get("mode", "posterior") if model == "domain" else settings["mode"]
    files = {key: settings[key] for key in ("sizes", "reference", "exclude")
             if key in settings and (key == "sizes" or key in KIND_READ_KEYS[kind])}
    parameters = entry.get("parameters", FIT_PARAMETERS)
    if parameters != FIT_PARAMETERS:
        files["parameters"] = parameters
    require_files(where, files)
    require_domain_file(where, parameters, model, pair, tesselfit)
    condition = entry.get("condition")
    if condition is not None and kind == "bedgraph":
        fail(f"{where}condition: takes a sample of reads (bam:, reads:, or treatment: and control: of reads), "
             f"whose counts the replicates' model weighs, not a bedGraph")
    if condition is not None and model != "domain":
        fail(f"{where}condition: weighs the replicates' counts with the domain model: leave model: {model} out")
    return Sample(name, program, kind, inputs, parameters, settings.get("sizes", ""),
                  settings["bin_size"], settings.get("chromosomes"),
                  {key: value for key, value in reading.items() if key in READ_FILTER_KEYS},
                  reading.get("reference", ""), reading.get("exclude", ""), mode, seed,
                  settings.get("sizes") or next(iter(inputs.values())), model, tuple(notes),
                  condition, entry.get("spikein"))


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


def require_program(name, path):
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        fail(f"programs: {name}: {path} is not an executable file (build it, or set its path under programs)")


def programs_of(given, repository):
    """Each program's path: given, or the repository's build."""
    return {name: given.get(name, os.path.join(repository, "build", name)) for name in PROGRAMS}


def signal_reader_of(samples):
    """The report reads the treatment's reads in regions of a treatment/control
    sample of reads under the difference model from its signal bigWig (its
    observation files hold differences), with pyBigWig."""
    pairs = [name for name, sample in samples.items() if sample.of_reads and sample.program == "tesselminus"]
    if not pairs:
        return
    try:
        import pyBigWig  # noqa: F401
    except ImportError:
        fail(f"sample {pairs[0]}: its reads in regions are read from its signal bigWig with pyBigWig, "
             f"which {sys.executable} cannot import (Debian package python3-pybigwig)")


def conditions_of(samples, contrasts):
    """condition -> its replicates, checked with the contrasts: each contrast
    compares two conditions that samples name; the replicates of a condition
    share a bin size; the replicates of a contrast all give spikein: or none
    does; no condition or contrast shares a name with a sample or with each
    other (their outputs and folders are named after them)."""
    conditions = {}
    for name, sample in samples.items():
        if sample.condition is not None:
            conditions.setdefault(sample.condition, []).append(name)
    for condition, replicates in conditions.items():
        if condition in samples:
            fail(f"sample {replicates[0]}: condition: {condition} is also a sample's name: "
                 f"their outputs would share {condition}.regions.*: give the condition another name")
        first = samples[replicates[0]]
        for name in replicates[1:]:
            if samples[name].bin_size != first.bin_size:
                fail(f"sample {name}: bin_size: {samples[name].bin_size} is not the bin_size {first.bin_size} "
                     f"of sample {replicates[0]}, a replicate of condition {condition} too")
    for contrast, pair in contrasts.items():
        where = f"contrasts: {contrast}"
        if contrast in samples or contrast in conditions:
            fail(f"{where}: is also the name of a {'sample' if contrast in samples else 'condition'}: "
                 f"give the contrast another name")
        if pair[0] == pair[1]:
            fail(f"{where}: compares {pair[0]} with itself: give two conditions, [first, second]")
        for condition in pair:
            if condition not in conditions:
                known = ", ".join(conditions) or "none"
                fail(f"{where}: no sample says condition: {condition} (the samples' conditions: {known})")
        replicates = conditions[pair[0]] + conditions[pair[1]]
        spiked = [name for name in replicates if samples[name].spikein is not None]
        if spiked and len(spiked) != len(replicates):
            unspiked = next(name for name in replicates if name not in spiked)
            fail(f"sample {unspiked}: spikein: is missing: the replicates of contrast {contrast} are scaled "
                 f"by their spike-ins ({spiked[0]} gives its own), so each gives its spike-in reads")
        first = samples[conditions[pair[0]][0]]
        for name in conditions[pair[1]]:
            if samples[name].bin_size != first.bin_size:
                fail(f"sample {name}: bin_size: {samples[name].bin_size} is not the bin_size {first.bin_size} "
                     f"of condition {pair[0]}, which contrast {contrast} compares it with")
    for condition, replicates in conditions.items():
        spiked = [name for name in replicates if samples[name].spikein is not None]
        if spiked and len(spiked) != len(replicates):
            unspiked = next(name for name in replicates if name not in spiked)
            fail(f"sample {unspiked}: spikein: is missing: the replicates of condition {condition} are scaled "
                 f"by their spike-ins ({spiked[0]} gives its own), so each gives its spike-in reads")
    return conditions


def settings_of(config, repository, source="config"):
    """The checked configuration; source names the configuration files in
    refusals of names. The schema's defaults are filled into config."""
    read_as_given(config)
    given = {key for key in SAMPLE_DEFAULT_KEYS if key in config}
    check_form(config, source)
    seed = config.get("seed")
    defaults = {key: config[key] for key in SAMPLE_DEFAULT_KEYS if key in config}
    programs = programs_of(config["programs"], repository)
    samples = {name: sample_of(name, entry, defaults, given, seed, programs["tesselfit"])
               for name, entry in config["samples"].items()}
    signal_reader_of(samples)
    conditions = conditions_of(samples, config["contrasts"])
    if not config["replicate_calls"] and not conditions:
        fail("replicate_calls: false leaves out the calls of conditions' replicates alone, but no sample says "
             "condition: give a sample's condition, or leave replicate_calls out")
    # tesselfit fits, and describes every sample's model for the report.
    needed = sorted({sample.program for sample in samples.values()}) + ["tesselregions", "tesselbin", "tesselfit"]
    if conditions:
        needed.append("tesselcontrast")
    for name in needed:
        require_program(name, programs[name])
    return Settings(
        samples=samples,
        output=os.path.normpath(config["output"]),
        programs=programs,
        frozen_time=frozen_time_of(config.get("frozen_time")),
        compress=compress_of(config["compress"]),
        batches=config["batches"],
        conditions=conditions,
        contrasts=dict(config["contrasts"]),
        replicate_calls=config["replicate_calls"],
    )

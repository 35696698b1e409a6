#!/usr/bin/env python3
"""End-to-end tests of workflow/Snakefile: snakemake runs in a temporary folder
under a frozen clock, and its outputs are checked against the programs run by
hand, chromosome by chromosome, under the same frozen clock.

    test_workflow.py CASE --tessel P --tesselminus P --tesselregions P --tesselbin P
    test_workflow.py --list        (the cases, for ctest)

Exit status 0 when the case passes, 1 when it fails, 77 (skipped, with the
reason on standard output) when snakemake, faketime, samtools or a program is
missing."""
import argparse
import gzip
from html import escape as html_escape
import json
import math
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

import yaml

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SNAKEFILE = os.path.join(SOURCE, "workflow", "Snakefile")
# The profile README gives for runs on one machine: a failed job's log on the console.
PROFILE = os.path.join(SOURCE, "workflow", "profiles", "default")
GENOME = os.path.join(SOURCE, "examples", "genome")
FROZEN = "2026-01-01 00:00:00"
BIN_SIZE = 200
SKIPPED = 77
PROGRAMS = ("tessel", "tesselminus", "tesselregions", "tesselbin")
# How the example's alignment samples are read (as in workflow/config.yaml).
READING = {"fragment_length": 150, "min_mapq": 10}


class Failure(Exception):
    pass


class Skipped(Exception):
    """A case that a missing tool keeps from running; its text says which."""


def check(condition, text):
    if not condition:
        raise Failure(text)


def example_samples():
    def genome(name):
        return os.path.join(GENOME, name)
    return {
        "sampleA": {"bedgraph": genome("sampleA.bedgraph.gz"), "parameters": genome("tessel.params")},
        "sampleB": {"bedgraph": genome("sampleB.bedgraph"), "parameters": genome("tessel.params")},
        "contrast": {"treatment": genome("treatment.bedgraph.gz"),
                     "control": genome("control.bedgraph.gz"),
                     "parameters": genome("tesselminus.params")},
        "reads": {"bam": genome("reads.bam"), "model": "count", "parameters": genome("tessel.params"), **READING},
        "contrast_reads": {"treatment": genome("treatment.bam"), "control": genome("control.bam"),
                           "model": "difference", "parameters": genome("tesselminus.params"), **READING},
    }


class Workflow:
    """A folder with a config file, in which snakemake runs the workflow."""

    def __init__(self, folder, programs, samples, sizes=os.path.join(GENOME, "genome.sizes"), **extra):
        self.folder, self.programs = folder, programs
        self.config = {"bin_size": BIN_SIZE, "sizes": sizes, "frozen_time": FROZEN,
                       "compress": True, "programs": programs, "samples": samples, **extra}
        os.makedirs(folder, exist_ok=True)
        # JSON is YAML too, and needs no module outside the standard library.
        self.configfile = os.path.join(folder, "config.json")
        with open(self.configfile, "w") as out:
            json.dump(self.config, out, indent=1)

    def write_config(self, text, name="config.yaml"):
        """The configuration file as this text instead."""
        self.configfile = os.path.join(self.folder, name)
        with open(self.configfile, "w") as out:
            out.write(text)

    def command(self, *options):
        return ["snakemake", "--snakefile", SNAKEFILE, "--profile", PROFILE, "--directory", self.folder,
                "--configfile", self.configfile, "--cores", "2", *options]

    def run(self, *options):
        return subprocess.run(self.command(*options), capture_output=True, text=True)

    def start(self):
        """The run in the background, in a session of its own (its process
        group the session's), its console in the folder's console file."""
        with open(os.path.join(self.folder, "console"), "w") as console:
            return subprocess.Popen(self.command(), stdout=console, stderr=subprocess.STDOUT, start_new_session=True)

    def plan(self, *options):
        """Every shell command of the workflow: the chromosome lists, which later
        jobs depend on, are made first (their commands shown), then the dry run
        shows the rest."""
        listed = self.succeed("--until", "chromosomes", "--printshellcmds", *options)
        plan = listed.stdout + listed.stderr + self.succeed("--dry-run", "--printshellcmds", *options).stdout
        # An option list left empty leaves two blanks in a command line.
        return "\n".join(" ".join(line.split()) for line in plan.splitlines())

    def succeed(self, *options):
        done = self.run(*options)
        check(done.returncode == 0, f"snakemake failed ({done.returncode}):\n{done.stderr[-3000:]}")
        return done

    def path(self, *parts):
        """A path in the output folder: results/, unless the configuration names another."""
        return os.path.join(self.folder, self.config.get("output", "results"), *parts)

    def outputs(self):
        """Every output file's bytes, by path in the output folder."""
        found = {}
        root = self.path()
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as data:
                    found[os.path.relpath(path, root)] = data.read()
        return found

    def timeless_outputs(self):
        """Every output but the MultiQC report, which holds the time it was made."""
        return {path: data for path, data in self.outputs().items() if path != "multiqc_report.html"}


def text(path):
    with open(path, "rb") as raw:
        data = raw.read()
    return (gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data).decode()


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def sizes_of(path):
    return {chrom: int(length) for chrom, length in (line.split() for line in text(path).splitlines())}


def bedgraph_bins(path):
    """chrom -> {bin: value} of a bedGraph on the grid, each interval's value
    given to every bin it covers."""
    values = {}
    for line in text(path).splitlines():
        if not line or line.startswith(("track", "browser", "#")):
            continue
        chrom, start, end, value = line.split("\t")
        first, last = int(start) // BIN_SIZE, -(-int(end) // BIN_SIZE)
        for index in range(first, last):
            values.setdefault(chrom, {})[index] = int(value)
    return values


def read_positions(path, sizes, fragment_length, min_mapq):
    """(chrom, position) of each read an alignment file keeps, by hand from the
    records samtools prints: the filters, the aligned span and the fragment's
    centre as README gives them; and the number of records."""
    records = subprocess.run(["samtools", "view", path], capture_output=True, text=True, check=True)
    positions, seen = [], 0
    for line in records.stdout.splitlines():
        seen += 1
        fields = line.split("\t")
        flag, chrom, start, mapq = int(fields[1]), fields[2], int(fields[3]) - 1, int(fields[4])
        if flag & (4 | 256 | 2048 | 512 | 1024) or mapq < min_mapq:
            continue
        span = sum(int(n) for n, op in re.findall(r"([0-9]+)([MIDNSHP=X])", fields[5]) if op in "MDN=X")
        position = start + span - 1 - fragment_length // 2 if flag & 16 else start + fragment_length // 2
        positions.append((chrom, min(max(position, 0), sizes[chrom] - 1)))
    return positions, seen


def bins_of_positions(positions):
    counts = {}
    for chrom, position in positions:
        bins = counts.setdefault(chrom, {})
        bins[position // BIN_SIZE] = bins.get(position // BIN_SIZE, 0) + 1
    return counts


def read_bins(path, sizes, fragment_length, min_mapq):
    """chrom -> {bin: count} of an alignment file, by hand (read_positions),
    and the number of kept reads."""
    positions = read_positions(path, sizes, fragment_length, min_mapq)[0]
    return bins_of_positions(positions), len(positions)


def observations_by_hand(sample, chrom, sizes):
    reading = (sample.get("fragment_length", 0), sample.get("min_mapq", 0))
    if "bam" in sample:
        values = read_bins(sample["bam"], sizes, *reading)[0].get(chrom, {})
    elif "bedgraph" not in sample and sample["treatment"].endswith(".bam"):
        treatment, kept_treatment = read_bins(sample["treatment"], sizes, *reading)
        control, kept_control = read_bins(sample["control"], sizes, *reading)
        scale = kept_treatment / kept_control
        first, second = treatment.get(chrom, {}), control.get(chrom, {})
        # treatment - round(control x scale), halves away from zero.
        values = {i: first.get(i, 0) - math.floor(second.get(i, 0) * scale + 0.5)
                  for i in first.keys() | second.keys()}
    elif "bedgraph" in sample:
        values = bedgraph_bins(sample["bedgraph"]).get(chrom, {})
    else:
        treatment = bedgraph_bins(sample["treatment"]).get(chrom, {})
        control = bedgraph_bins(sample["control"]).get(chrom, {})
        values = {i: treatment.get(i, 0) - control.get(i, 0) for i in treatment.keys() | control.keys()}
    return "".join(f"{i}\t{values[i]}\n" for i in sorted(values) if values[i] != 0)


def frozen(command, console=False):
    """The standard output of a command under the frozen clock; with console,
    standard error too, in the order written, as the workflow's logs keep it."""
    done = subprocess.run(["faketime", "-f", FROZEN, *command], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT if console else subprocess.PIPE,
                          env={**os.environ, "TZ": "UTC"})
    check(done.returncode == 0, f"{command} failed: {done.stdout!r}")
    return done.stdout


def clip(lines, length):
    clipped = []
    for line in lines.decode().splitlines(keepends=True):
        fields = line.split("\t")
        fields[2] = str(min(int(fields[2]), length))
        clipped.append("\t".join(fields))
    return "".join(clipped).encode()


def by_hand(folder, programs, name, sample, sizes):
    """The per-chromosome runs, done by hand: chrom -> (console, result file,
    BED, bedGraph, broadPeak), the last three clipped to the chromosome's length."""
    program = programs["tessel" if "bedgraph" in sample or "bam" in sample else "tesselminus"]
    runs = {}
    for chrom, length in sizes.items():
        observations = os.path.join(folder, f"{name}.{chrom}.txt")
        result = os.path.join(folder, f"{name}.{chrom}.result")
        with open(observations, "w") as out:
            out.write(observations_by_hand(sample, chrom, sizes))
        console = frozen([program, observations, sample["parameters"], result,
                          str(BIN_SIZE), str(-(-length // BIN_SIZE))], console=True)
        regions = [programs["tesselregions"], result, chrom, str(BIN_SIZE)]
        with open(result, "rb") as data:
            runs[chrom] = (console, data.read(), clip(frozen(regions), length),
                           clip(frozen(regions + ["--bedgraph"]), length),
                           clip(frozen(regions + ["--broadpeak"]), length))
    return runs


def bigwig_by_hand(folder, programs, name, sizes_file, sizes):
    """tesselregions --bigwig over the hand runs' result files of a sample."""
    out = os.path.join(folder, f"{name}.bw")
    frozen([programs["tesselregions"], "--bigwig", out, "--sizes", sizes_file,
            "--bin-size", str(BIN_SIZE), "--",
            *(f"{chrom}={os.path.join(folder, f'{name}.{chrom}.result')}" for chrom in sizes)])
    with open(out, "rb") as data:
        return data.read()


def named_genome_wide(lines):
    """BED or broadPeak lines with field 4 renamed fg1, fg2, ... in their order."""
    renamed = []
    for k, line in enumerate(lines.decode().splitlines(keepends=True), 1):
        fields = line.split("\t")
        fields[3] = f"fg{k}"
        renamed.append("\t".join(fields))
    return "".join(renamed).encode()


def track_line(name, program, mode="sampled", kind=None):
    """The track line of a merged BED (or broadPeak: kind), the sample's name
    with its double quotes as single ones."""
    name = name.replace('"', "'")
    path = "most probable path" if mode == "posterior" else "sampled path"
    kind = f" type={kind}" if kind else ""
    return f'track name="{name}"{kind} description="{name}: foreground regions of {program}, {path}"\n'.encode()


def regions_of(bed):
    """chrom -> [(start, end)] of a merged BED's regions, its track line skipped."""
    regions = {}
    for line in bed.decode().splitlines():
        if not line.startswith("track "):
            chrom, start, end, *_ = line.split("\t")
            regions.setdefault(chrom, []).append((int(start), int(end)))
    return regions


def mqc_rows(path):
    """The MultiQC custom-content file: its header settings (the '# key: value'
    lines at the top level: the section's id) and its rows, by column."""
    with open(path) as data:
        lines = data.read().splitlines()
    header = [line[2:] for line in lines if line.startswith("# ")]
    settings = {key: value.strip() for key, value in
                (line.split(":", 1) for line in header if not line.startswith(" "))}
    table = [line.split("\t") for line in lines if not line.startswith("#")]
    return settings, [dict(zip(table[0], row)) for row in table[1:]]


def mqc_table(path):
    """A MultiQC custom-content file of one row: its settings and the row."""
    settings, rows = mqc_rows(path)
    check(len(rows) == 1, f"{path}: not one line of column names and one row")
    return settings, rows[0]


def model_values(console, program, parameters):
    """The row's cell of the model's values, at three significant digits: the
    rates as the program printed them in its console (tessel: its rates;
    tesselminus: P6 and its three rates), its stay probability a, and the
    enter probability from the parameter file."""
    stay = float(re.search(r"a= ?([^ \n]+)", console).group(1))
    with open(parameters) as data:
        lines = data.read().splitlines()
    if program == "tessel":
        rates = re.search(r"lambda foreground = ([^,]+), lambda background = (\S+)", console)
        return (f"background {float(rates.group(2)):.3g}; foreground {float(rates.group(1)):.3g}; "
                f"enter {float(lines[2].split()[0]) / 2790:.3g}; stay {stay:.3g}")
    _, first, second, background = (float(value) for value in console.splitlines()[0].split())
    return (f"background {background:.3g}; foreground {first:.3g} / {second:.3g}; "
            f"enter {float(lines[0].split()[0]) / 2790:.3g}; stay {stay:.3g}")


def treatment_reads(sample, sizes):
    """chrom -> {bin: count} of an alignment sample's treatment by hand, and its
    kept reads; None for a bedGraph sample."""
    path = sample.get("bam", sample.get("treatment"))
    if "bedgraph" in sample or not path.endswith(".bam"):
        return None
    return read_bins(path, sizes, sample.get("fragment_length", 0), sample.get("min_mapq", 0))


def expected_figures(name, sample, runs, regions_bed, sizes):
    """The row of a sample's MultiQC table, from the hand runs and merged BED."""
    counts = "treatment" not in sample  # tessel; tesselminus prints two lines before the count line
    program = "tessel" if counts else "tesselminus"
    records = sum(int(console.decode().splitlines()[0 if counts else 2].split()[2])
                  for console, *_ in runs.values())
    results = [line.split("\t") for _, result, *_ in runs.values() for line in result.decode().splitlines()]
    regions = regions_of(regions_bed)
    lengths = sorted(end - start for chromosome_regions in regions.values() for start, end in chromosome_regions)
    middle = len(lengths) // 2
    median = (lengths[middle] if len(lengths) % 2 else (lengths[middle - 1] + lengths[middle]) / 2) if lengths else 0
    # Every chromosome runs with the same parameters: the first run's console names them.
    parameters = model_values(next(iter(runs.values()))[0].decode(), program, sample["parameters"])
    reads = treatment_reads(sample, sizes)
    kept = share = ""
    if reads is not None:
        bins, kept = reads
        inside = sum(count for chrom, chromosome_bins in bins.items() for index, count in chromosome_bins.items()
                     if any(start <= index * BIN_SIZE < end for start, end in regions.get(chrom, [])))
        share = f"{100 * inside / kept:.6g}"
    in_regions = sum(-(-(end - start) // BIN_SIZE) for chromosome_regions in regions.values()
                     for start, end in chromosome_regions)
    return {"Sample": name, "Model": "count" if counts else "difference", "Mode": sample.get("mode", "sampled"),
            "Model values": parameters, "Bins with reads": str(records),
            "Bins above 0.01": str(len(results)), "Bins in regions": str(in_regions),
            "Regions": str(len(lengths)), "bp covered": str(sum(lengths)), "Median length": f"{median:g}",
            "Genome called": f"{100 * sum(lengths) / sum(sizes.values()):.6g}", "Reads kept": str(kept),
            "% reads in regions": share}


def expected_inputs(name, sample, sizes):
    """The rows of a sample's inputs table: each input file's records seen, kept
    and dropped, by hand (samtools for alignments, the data lines of bedGraphs)."""
    rows = []
    for role in ("bam", "bedgraph", "treatment", "control"):
        if role not in sample:
            continue
        path = sample[role]
        if "bedgraph" in sample or not path.endswith(".bam"):
            seen = kept = sum(1 for line in text(path).splitlines()
                              if line and not line.startswith(("track", "browser", "#")))
        else:
            positions, seen = read_positions(path, sizes, sample.get("fragment_length", 0), sample.get("min_mapq", 0))
            kept = len(positions)
        rows.append({"Sample": f"{name} {'control' if role == 'control' else 'treatment'}", "File": path,
                     "Seen": str(seen), "Kept": str(kept), "Dropped": str(seen - kept)})
    return rows


def case_example_matches_hand_runs(folder, programs):
    """Per chromosome, the log and result file are the program's console and
    result file of a run by hand; the merged outputs are the hand runs'
    tesselregions outputs, in chromosome order, regions named fg1 ... fgN over
    the genome; the tabix index answers; the bigWig is tesselregions --bigwig of
    the result files; the MultiQC tables hold the figures of the hand runs, and
    the MultiQC report (where multiqc is installed) their section, its text
    naming the models run. The console of the run holds one line a sample
    naming its outputs, and nothing else: no line of Snakemake's planning and
    jobs, no program's line (each is in its log)."""
    samples = example_samples()
    workflow = Workflow(os.path.join(folder, "workflow"), programs, samples)
    done = workflow.succeed()
    check(done.stderr == "", f"a successful run wrote to standard error:\n{done.stderr[-3000:]}")
    lines = done.stdout.splitlines()
    check(lines[0] == "The outputs, in results/ (the logs: <sample>/*.log and <sample>/runs/):"
          and lines[-1] == ("  report: multiqc_report.html" if shutil.which("multiqc") else lines[-1])
          and len(lines) == 1 + len(samples) + bool(shutil.which("multiqc")), f"the run's console:\n{done.stdout}")
    sizes_file = os.path.join(GENOME, "genome.sizes")
    sizes = sizes_of(sizes_file)
    hand = os.path.join(folder, "hand")
    os.makedirs(hand)
    for name, sample in samples.items():
        runs = by_hand(hand, programs, name, sample, sizes)
        for chrom, (console, result, *_) in runs.items():
            with open(workflow.path(name, "runs", f"{chrom}.log"), "rb") as log:
                check(log.read() == console, f"{name} {chrom}: log differs from the console of the hand run")
            with open(workflow.path(name, "runs", f"{chrom}.result"), "rb") as data:
                check(data.read() == result, f"{name} {chrom}: result file differs from the hand run")
        merged = {}
        program = "tessel" if "treatment" not in sample else "tesselminus"
        for kind, column, track in (("regions.bed", 2, track_line(name, program)),
                                    ("foreground.bedgraph", 3, None),
                                    ("regions.broadPeak", 4, track_line(name, program, kind="broadPeak"))):
            path = workflow.path(f"{name}.{kind}.gz")
            expected = b"".join(runs[chrom][column] for chrom in sorted(sizes))
            if track is not None:
                expected = track + named_genome_wide(expected)
            with open(path, "rb") as data:
                merged[kind] = gzip.decompress(data.read())
            check(merged[kind] == expected, f"{path} differs from the hand runs")
            check(os.path.getsize(path + ".tbi") > 0, f"{path}.tbi is missing")
            query = subprocess.run(["tabix", path, "chr2"], capture_output=True)
            check(query.stdout == b"".join(line for line in expected.splitlines(keepends=True)
                                           if line.startswith(b"chr2\t")), f"tabix {path} chr2 gives other lines")
        # No name twice, sampleA's regions lying on all three chromosomes.
        names = [line.split(b"\t")[3] for line in merged["regions.bed"].splitlines()[1:]]
        chromosomes = {line.split(b"\t")[0] for line in merged["regions.bed"].splitlines()[1:]}
        check(len(set(names)) == len(names) and (name != "sampleA" or len(chromosomes) == 3),
              f"{name}: names {names} on {chromosomes} are not unique genome-wide")
        with open(workflow.path(f"{name}.foreground.bw"), "rb") as data:
            check(data.read() == bigwig_by_hand(hand, programs, name, sizes_file, sizes),
                  f"{name}.foreground.bw differs from tesselregions --bigwig of the hand runs")
        settings, row = mqc_table(workflow.path(name, f"{name}_tessel_mqc.tsv"))
        check(settings == {"id": "'tessel'"}, f"{name}: the MultiQC table's settings are {settings}")
        expected = expected_figures(name, sample, runs, merged["regions.bed"], sizes)
        check(row == expected, f"{name}: MultiQC row {row}, expected {expected}")
        outputs = [f"{name}.{kind}.gz" for kind in ("regions.bed", "regions.broadPeak", "foreground.bedgraph")]
        outputs += [f"{name}.{kind}.bw" for kind in ("foreground", "signal", "enrichment")
                    if kind == "foreground" or os.path.exists(workflow.path(f"{name}.{kind}.bw"))]
        said = (f"  {name}: {expected['Regions']} regions ({expected['Model']} model, {expected['Mode']}): "
                f"{', '.join(outputs)}")
        check(said in lines, f"{name}: {said!r} is not a line of the run's console:\n{done.stdout}")
        settings, rows = mqc_rows(workflow.path(name, f"{name}_tessel_inputs_mqc.tsv"))
        expected = expected_inputs(name, sample, sizes)
        check(settings == {"id": "'tessel_inputs'"} and rows == expected,
              f"{name}: MultiQC inputs rows {rows} ({settings}), expected {expected}")
        # The read tracks belong to alignment samples (case read_tracks_hold_the_binned_reads).
        tracks = {kind for kind in ("signal", "enrichment") if os.path.exists(workflow.path(f"{name}.{kind}.bw"))}
        check(tracks == ({"signal"} if "bam" in sample else {"signal", "enrichment"} if name == "contrast_reads"
                         else set()), f"{name}: read tracks {tracks}")
    # sampleB's bedGraph has no records on chr10: a run with N = 0, not an error.
    with open(workflow.path("sampleB", "runs", "chr10.log")) as log:
        check(log.readline() == "There are 0 nonzero counts.\n", "sampleB chr10 is not a run with no records")
    report = workflow.path("multiqc_report.html")
    if shutil.which("multiqc"):
        with open(report) as data:
            html = data.read()
        check('id="tessel"' in html and 'id="tessel_table"' in html, "the MultiQC report has no tessel section")
        check('id="tessel_inputs_table"' in html, "the MultiQC report has no tessel inputs section")
        # The sections' headers come from the workflow's MultiQC configuration.
        with open(os.path.join(SOURCE, "workflow", "multiqc_config.yaml")) as data:
            sections = yaml.safe_load(data)["custom_data"]
        sections["tessel"]["description"] = ("Foreground regions called per sample by the count model (tessel) and "
                                             "the difference model (tesselminus), over the chromosomes run.")
        # The sections of samples (the contrasts' has its own case).
        for section in (sections["tessel"], sections["tessel_inputs"]):
            for said in (section["description"], *(column["description"] for column in section["headers"].values())):
                check(html_escape(said) in html, f"the MultiQC report lacks its section's words {said!r}")
        for name in samples:
            check(f"{name}_tessel_mqc.tsv" in html, f"the MultiQC report does not name {name}'s table")
            check(f"{name}_tessel_inputs_mqc.tsv" in html, f"the MultiQC report does not name {name}'s inputs")
    else:
        check(not os.path.exists(report), "a MultiQC report without multiqc")


def case_rerun_is_byte_identical(folder, programs):
    """Every output but the MultiQC report, which holds the time it was made."""
    workflow = Workflow(folder, programs, example_samples())
    workflow.succeed()
    first = workflow.outputs()
    workflow.succeed("--forceall")
    second = workflow.outputs()
    check(first.keys() == second.keys(), "the rerun made other files")
    for path in first:
        if path != "multiqc_report.html":
            check(first[path] == second[path], f"results/{path} differs in the rerun")


def case_frozen_time_wraps_every_program_call(folder, programs):
    """With frozen_time every program call runs under faketime; without it none
    does, so that each run draws fresh paths."""
    for frozen_time, expected in ((FROZEN, True), (None, False)):
        workflow = Workflow(os.path.join(folder, str(expected)), programs, example_samples(),
                            frozen_time=frozen_time)
        plan = workflow.plan()
        # The lines that call a program (the report's names tesselfit only as an argument).
        called = [programs[name] + " " for name in ("tessel", "tesselminus", "tesselregions", "tesselbin")
                  if programs.get(name)]
        commands = [line for line in plan.splitlines() if any(program in line for program in called)]
        for call in ("tesselbin --list-chromosomes", "tesselbin --threads", "tessel --regions",
                     "tesselminus --regions", "tesselregions --", "tesselregions --bigwig"):
            check(any(call in command for command in commands), f"no call {call!r} in the plan:\n{plan}")
        for command in commands:
            check(("faketime -f '2026-01-01 00:00:00'" in command) == expected,
                  f"frozen_time {frozen_time}: {command}")


def case_mode_and_seed_reach_the_programs(folder, programs):
    """mode: posterior runs --posterior; seed runs --seed without faketime; each
    result file is the one the program writes by hand with that option."""
    samples = example_samples()
    samples["sampleA"]["mode"] = "posterior"
    del samples["sampleB"]
    workflow = Workflow(folder, programs, samples, frozen_time=None, seed=42, chromosomes=["chr1", "chr2"])
    plan = workflow.plan()
    check("--seed 42" in plan and "faketime" not in plan, f"a seeded workflow runs faketime:\n{plan}")
    workflow.succeed()
    sizes = sizes_of(os.path.join(GENOME, "genome.sizes"))
    for name, program, options in (("sampleA", "tessel", ["--posterior"]),
                                   ("contrast", "tesselminus", ["--seed", "42"])):
        for chrom in ("chr1", "chr2"):
            observations = os.path.join(folder, f"{name}.{chrom}.txt")
            result = os.path.join(folder, f"{name}.{chrom}.result")
            with open(observations, "w") as out:
                out.write(observations_by_hand(samples[name], chrom, sizes))
            done = subprocess.run([programs[program], *options, observations, samples[name]["parameters"],
                                   result, str(BIN_SIZE), str(-(-sizes[chrom] // BIN_SIZE))], capture_output=True)
            check(done.returncode == 0, f"{program} {options} failed: {done.stdout!r}")
            with open(workflow.path(name, "runs", f"{chrom}.result"), "rb") as ran, open(result, "rb") as hand:
                check(ran.read() == hand.read(), f"{name} {chrom}: result differs from {program} {options}")
    # The posterior sample's broadPeak carries each region's P as -log10(1 - P),
    # 1 - P from the region file's tenth column at full precision; the sampled
    # sample's gives none.
    for name, carried in (("sampleA", True), ("contrast", False)):
        probabilities = {}
        for chrom in ("chr1", "chr2"):
            with open(workflow.path(name, "runs", f"{chrom}.regions.tsv")) as lines:
                for line in lines:
                    fields = line.split("\t")
                    probabilities[(chrom, fields[1], fields[2])] = float(fields[9])
        with open(workflow.path(f"{name}.regions.broadPeak.gz"), "rb") as data:
            lines = gzip.decompress(data.read()).decode().splitlines()
        program = "tessel" if name == "sampleA" else "tesselminus"
        check(lines[0].encode() + b"\n" == track_line(name, program, samples[name].get("mode", "sampled"), "broadPeak"),
              f"{name}: track line {lines[0]!r}")
        peaks = [line.split("\t") for line in lines[1:]]
        check(peaks, f"{name}: no broadPeak lines")
        for fields in peaks:
            complement = probabilities.get((fields[0], fields[1], fields[2]))
            if not carried:
                check(fields[7] == "-1", f"{name}: a sampled run's broadPeak has a pValue: {fields}")
            elif complement is not None:
                expected = 300 if complement == 0 else min(300, -math.log10(complement))
                check(abs(float(fields[7]) - expected) <= 1e-5 * max(1, expected), f"{name}: pValue of {fields}")


def case_fitted_parameters(folder, programs):
    """With `parameters: fit`, one tesselfit over all the sample's chromosomes
    (its file the same as tesselfit's by hand, on the hand observation files),
    its log kept and not shown (the run went well), and every chromosome run
    with the fitted file."""
    tesselfit = os.path.join(os.path.dirname(programs["tessel"]), "tesselfit")
    if not os.access(tesselfit, os.X_OK):
        raise Failure(f"tesselfit is not built beside tessel ({tesselfit})")
    samples = {name: {**sample, "parameters": "fit"}
               for name, sample in example_samples().items() if name in ("sampleA", "contrast")}
    workflow = Workflow(os.path.join(folder, "workflow"), {**programs, "tesselfit": tesselfit}, samples)
    done = workflow.succeed()
    sizes = sizes_of(os.path.join(GENOME, "genome.sizes"))
    hand = os.path.join(folder, "hand")
    os.makedirs(hand)
    for name, sample in samples.items():
        model, lines = ("count", 6) if "bedgraph" in sample else ("difference", 7)
        arguments = []
        for chrom, length in sizes.items():
            observations = os.path.join(hand, f"{name}.{chrom}.txt")
            with open(observations, "w") as out:
                out.write(observations_by_hand(sample, chrom, sizes))
            arguments.append(f"{observations}:{-(-length // BIN_SIZE)}")
        expected = os.path.join(hand, f"{name}.params")
        subprocess.run([tesselfit, model, expected, str(BIN_SIZE), *arguments], capture_output=True, check=True)
        fitted = workflow.path(name, "fitted.params")
        with open(fitted) as data, open(expected) as by_hand_fit:
            content = data.read()
            check(content == by_hand_fit.read(), f"{fitted} differs from tesselfit run by hand")
        check(len(content.splitlines()) == lines, f"{fitted} has not {lines} lines")
        with open(workflow.path(name, "fit.log")) as log:
            fit_log = log.read()
        check("tesselfit: converged after " in fit_log, f"{name}: fit log without its end:\n{fit_log}")
        check("tesselfit" not in done.stdout + done.stderr, f"{name}: the fit log is shown:\n{done.stderr}")
        with open(workflow.path(name, "runs", "chr2.log")) as log:
            run_log = log.read()
        if model == "count":
            rates = next(line for line in fit_log.splitlines() if line.startswith("tesselfit: lambda foreground"))
            shown = rates[len("tesselfit: "):rates.index(", enter")]
            check(shown + "\n" in run_log, f"{name} chr2 does not run the fitted rates {shown!r}:\n{run_log}")
        else:
            check(run_log.startswith(f"1 "), f"{name} chr2 does not run the fitted file:\n{run_log}")


def bigwig_bins(path, sizes):
    """chrom -> [value of each bin] of a bigWig read back with pyBigWig, its
    chromosomes and their lengths checked against sizes, in order, and every
    interval checked to start on the grid and end on it or at the chromosome's end."""
    import pyBigWig
    track = pyBigWig.open(path)
    check(track is not None, f"{path}: pyBigWig cannot open it")
    check(list(track.chroms().items()) == list(sizes.items()), f"{path}: chromosomes {track.chroms()}")
    values = {}
    for chrom, length in sizes.items():
        bins, end = [], 0
        for start, end, value in track.intervals(chrom) or ():
            check(start == len(bins) * BIN_SIZE and (end % BIN_SIZE == 0 or end == length),
                  f"{path}: interval {chrom}:{start}-{end} off the grid of its bins")
            bins += [value] * -(-(end - start) // BIN_SIZE)
        check(end == length, f"{path}: {chrom} covered up to {end}, not {length}")
        values[chrom] = bins
    track.close()
    return values


def case_read_tracks_hold_the_binned_reads(folder, programs):
    """The signal bigWig of each alignment sample holds every bin's count per
    million kept treatment reads, the enrichment bigWig of a treatment/control
    sample log2((treatment + 1) / (control x scale + 1)), from the counts by hand."""
    try:
        import pyBigWig  # noqa: F401
    except ImportError:
        raise Skipped(f"pyBigWig is not installed for {sys.executable} (Debian package python3-pybigwig)")
    samples = {name: example_samples()[name] for name in ("reads", "contrast_reads")}
    workflow = Workflow(folder, programs, samples)
    plan = workflow.plan()
    check("--bigwig results/reads.signal.bw" in plan and
          "--enrichment-bigwig results/contrast_reads.enrichment.bw" in plan,
          f"the binning jobs write no read tracks:\n{plan}")
    workflow.succeed()
    sizes = sizes_of(os.path.join(GENOME, "genome.sizes"))
    reading = (READING["fragment_length"], READING["min_mapq"])
    treatment, kept = read_bins(samples["contrast_reads"]["treatment"], sizes, *reading)
    control, kept_control = read_bins(samples["contrast_reads"]["control"], sizes, *reading)
    reads, kept_reads = read_bins(samples["reads"]["bam"], sizes, *reading)
    scale = kept / kept_control
    for path, expected in (
            ("reads.signal.bw", lambda chrom, i: float32(reads.get(chrom, {}).get(i, 0) * (1e6 / kept_reads))),
            ("contrast_reads.signal.bw", lambda chrom, i: float32(treatment.get(chrom, {}).get(i, 0) * (1e6 / kept))),
            ("contrast_reads.enrichment.bw", lambda chrom, i: float32(math.log2(
                (treatment.get(chrom, {}).get(i, 0) + 1) / (control.get(chrom, {}).get(i, 0) * scale + 1))))):
        values = bigwig_bins(workflow.path(path), sizes)
        for chrom, length in sizes.items():
            check(len(values[chrom]) == -(-length // BIN_SIZE), f"{path}: {chrom} has {len(values[chrom])} bins")
            for index, value in enumerate(values[chrom]):
                check(abs(value - expected(chrom, index)) <= 1e-6 * max(1.0, abs(value)),
                      f"{path}: bin {index} of {chrom} holds {value}, expected {expected(chrom, index)}")


def case_excluded_reads_are_dropped_and_listed(folder, programs):
    """exclude: a gzipped BED of regions: the alignment samples' reads counted
    in them are dropped (dropped_excluded in summary.tsv, the observation files
    and kept reads without them), the bins they touch listed in excluded.bed for
    the models that weigh those bins as missing; a bedGraph sample is binned
    without it."""
    regions = [("chr1", 120000, 125100), ("chr2", 60050, 61000), ("chrUn", 0, 100)]
    exclude = os.path.join(folder, "black list.bed.gz")
    with open(exclude, "wb") as out:
        out.write(gzip.compress("".join(f"{chrom}\t{start}\t{end}\tartefact\n"
                                        for chrom, start, end in regions).encode()))
    samples = {name: example_samples()[name] for name in ("reads", "sampleA")}
    workflow = Workflow(os.path.join(folder, "run"), programs, samples, exclude=exclude)
    plan = workflow.plan()
    binning = [line for line in plan.splitlines() if "tesselbin --threads" in line]
    check(len(binning) == 2 and all((f"--exclude '{exclude}'" in line) == ("reads.bam" in line) for line in binning),
          f"--exclude is not given to the alignment sample alone:\n{plan}")
    workflow.succeed()
    sizes = sizes_of(os.path.join(GENOME, "genome.sizes"))
    positions, _ = read_positions(samples["reads"]["bam"], sizes, READING["fragment_length"], READING["min_mapq"])
    inside = [(chrom, position) for chrom, position in positions
              if any(chrom == c and start <= position < end for c, start, end in regions)]
    check(inside, "no read lies in the excluded regions: the case tests nothing")
    kept = [place for place in positions if place not in inside]
    summary = text(workflow.path("reads", "observations", "summary.tsv"))
    check(f"dropped_excluded\ttreatment\t{len(inside)}\n" in summary and f"kept\ttreatment\t{len(kept)}\n" in summary,
          f"{len(inside)} reads excluded and {len(kept)} kept by hand, summary:\n{summary}")
    bins = bins_of_positions(kept)
    for chrom in sizes:
        expected = "".join(f"{i}\t{n}\n" for i, n in sorted(bins.get(chrom, {}).items()))
        check(text(workflow.path("reads", "observations", f"{chrom}.txt")) == expected,
              f"reads {chrom}: the observation file holds excluded reads")
    # The bins an excluded region touches: 600 to 625 of chr1, 300 to 304 of chr2.
    check(text(workflow.path("reads", "observations", "excluded.bed")) == "chr1\t120000\t125200\nchr2\t60000\t61000\n",
          "excluded.bed does not list the touched bins")
    check(not os.path.exists(workflow.path("sampleA", "observations", "excluded.bed")), "a bedGraph sample was excluded")
    _, row = mqc_table(workflow.path("reads", "reads_tessel_mqc.tsv"))
    check(row["Reads kept"] == str(len(kept)), f"the report's kept reads: {row}")


def case_domain_model_by_default(folder, programs):
    """Alignment samples without a model key run the domain model: tesselbin
    with --control-counts for a pair, one tesselfit domain, then tesseldomain
    --posterior --region-probability holds on every chromosome; each file the same as the programs' by
    hand. A parameter file of the count model under the domain model, and the
    domain model for a bedGraph, are refused before any job runs."""
    build = os.path.dirname(programs["tessel"])
    tools = {name: os.path.join(build, name) for name in ("tesselfit", "tesseldomain")}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            raise Failure(f"{name} is not built beside tessel ({path})")
    examples = example_samples()
    samples = {name: {key: value for key, value in examples[name].items() if key not in ("model", "parameters")}
               for name in ("reads", "contrast_reads")}
    workflow = Workflow(os.path.join(folder, "workflow"), {**programs, **tools}, samples)
    workflow.succeed()
    hand = os.path.join(folder, "hand")
    os.makedirs(hand)
    for name, sample in samples.items():
        pair = "treatment" in sample
        bins = os.path.join(hand, name)
        inputs = [sample["treatment"], sample["control"]] if pair else [sample["bam"]]
        subprocess.run([programs["tesselbin"], "--quiet", "--sizes", os.path.join(GENOME, "genome.sizes"),
                        "--fragment-length", "150", "--min-mapq", "10", *(["--control-counts"] if pair else []),
                        "-o", bins, "--", *inputs], capture_output=True, check=True)
        expected = os.path.join(hand, f"{name}.params")
        subprocess.run([tools["tesselfit"], "--quiet", "domain", expected, bins], capture_output=True, check=True)
        fitted = text(workflow.path(name, "fitted.params"))
        check(fitted == text(expected), f"{name}: fitted.params differs from tesselfit domain by hand")
        check(f"\nbackground\t{'control' if pair else 'treatment'}\t" in fitted, f"{name}: {fitted}")
        for chrom in sizes_of(os.path.join(GENOME, "genome.sizes")):
            result, regions = os.path.join(hand, f"{name}.{chrom}.result"), os.path.join(hand, f"{name}.{chrom}.regions")
            subprocess.run([tools["tesseldomain"], "--posterior", "--region-probability", "holds", "--regions", regions,
                            expected, bins, chrom, result], capture_output=True, check=True)
            check(text(workflow.path(name, "runs", f"{chrom}.result")) == text(result), f"{name} {chrom}: result file")
            check(text(workflow.path(name, "runs", f"{chrom}.regions.tsv")) == text(regions), f"{name} {chrom}: regions")
            # Each broadPeak line is a region of the region file, whole, with its
            # mean value, pValue -log10(1 - P) and score; never -1.
            peaks = [line.split("\t") for line in text(workflow.path(name, "runs", f"{chrom}.regions.broadPeak")).splitlines()]
            held = [line.split("\t") for line in text(regions).splitlines()]
            check([fields[1:3] + [fields[6]] for fields in peaks] == [fields[1:3] + [fields[8]] for fields in held],
                  f"{name} {chrom}: the broadPeak's regions are not the region file's")
            for fields, region in zip(peaks, held):
                error = 300 if float(region[9]) == 0 else min(300, -math.log10(float(region[9])))
                check(abs(float(fields[7]) - error) <= 1e-5 * max(1, error) and fields[8] != "-1"
                      and fields[4] == str(min(1000, round(10 * float(fields[7])))),
                      f"{name} {chrom}: a posterior run's broadPeak line {fields} of region {region}")
        _, row = mqc_table(workflow.path(name, f"{name}_tessel_mqc.tsv"))
        # The model's few values, at three digits, and every bin of the regions.
        named = dict(line.split("\t")[:2] for line in fitted.splitlines() if not line.startswith("#"))
        enrichment = float(named["foreground_scale"]) / float(named["background_scale"])
        regions = regions_of(text(workflow.path(f"{name}.regions.bed.gz")).encode())
        check(row["Model"] == "domain" and row["Model values"].startswith(f"enrichment {enrichment:.3g} (weak ")
              and row["Bins in regions"] == str(sum(-(-(end - start) // BIN_SIZE) for spans in regions.values()
                                                    for start, end in spans)), f"{name}: {row}")
    for entry, message in (
            ({"bam": examples["reads"]["bam"], "parameters": os.path.join(GENOME, "tessel.params")},
             "tessel.params: not a domain parameter file (tesselfit domain writes one); give model: count"),
            ({"bedgraph": examples["sampleA"]["bedgraph"], "model": "domain"},
             "model: domain takes reads (alignment files or BED reads), not bedGraphs: give model: count")):
        refused = Workflow(os.path.join(folder, "refused"), {**programs, **tools}, {"s": entry}).run("--dry-run")
        check(refused.returncode == 1 and message in refused.stderr, f"{message!r} missing from:\n{refused.stderr[-2000:]}")


def bed_of(bam, path):
    """The mapped records of an alignment file as BED reads (chrom, start,
    end of the aligned span, name, mapping quality, strand), as pipelines
    hold them, in the file's order."""
    records = subprocess.run(["samtools", "view", "-F", "4", bam], capture_output=True, text=True, check=True)
    with open(path, "w") as out:
        out.write("track name=reads\n")
        for line in records.stdout.splitlines():
            name, flag, chrom, start, mapq, cigar = line.split("\t")[:6]
            span = sum(int(n) for n, op in re.findall(r"([0-9]+)([MIDNSHP=X])", cigar) if op in "MDN=X")
            first = int(start) - 1
            out.write(f"{chrom}\t{first}\t{first + span}\t{name}\t{mapq}\t{'-' if int(flag) & 16 else '+'}\n")
    return path


def paired_bam(folder):
    """Properly paired fragments of 180-260 bp on chr1 and chr2 of the example
    genome, gathered in two stretches, sorted by position."""
    import random
    draw = random.Random(5)
    sizes = sizes_of(os.path.join(GENOME, "genome.sizes"))
    records = []
    for n in range(1500):
        chrom = "chr1" if n % 3 else "chr2"
        start = draw.randrange(200000, 230000) if n % 4 == 0 else draw.randrange(0, sizes[chrom] - 300)
        length = draw.randrange(180, 260)
        mapq = 3 if n % 10 == 0 else 60
        records.append((chrom, start, f"p{n}\t99\t{chrom}\t{start + 1}\t{mapq}\t50M\t=\t{start + length - 49}\t{length}\t*\t*"))
        records.append((chrom, start + length - 50,
                        f"p{n}\t147\t{chrom}\t{start + length - 49}\t{mapq}\t50M\t=\t{start + 1}\t{-length}\t*\t*"))
    order = {chrom: k for k, chrom in enumerate(sizes)}
    sam = os.path.join(folder, "paired.sam")
    with open(sam, "w") as out:
        out.write("@HD\tVN:1.6\tSO:coordinate\n" + "".join(f"@SQ\tSN:{c}\tLN:{n}\n" for c, n in sizes.items()))
        out.writelines(line + "\n" for _, _, line in sorted(records, key=lambda r: (order[r[0]], r[1])))
    bam = os.path.join(folder, "paired.bam")
    subprocess.run(["samtools", "view", "-b", "-o", bam, sam], check=True)
    return bam


def case_inputs_a_user_brings(folder, programs):
    """README's top level (fragment_length: auto, min_mapq) over the inputs a
    user brings, each sample a row: paired reads take their fragments from the
    pairs (no refusal, a note in the binning log); BED reads (`reads:`, or a
    treatment and control of BED reads) take the filters BED has, the domain
    model by default, and give the read tracks. Each sample's binning folder
    is tesselbin's by hand with the options the row names; its regions are
    merged and named in the run's line."""
    build = os.path.dirname(programs["tessel"])
    tools = {name: os.path.join(build, name) for name in ("tesselfit", "tesseldomain")}
    inputs = os.path.join(folder, "inputs")
    os.makedirs(inputs)
    paired = paired_bam(inputs)
    beds = {role: bed_of(os.path.join(GENOME, f"{role}.bam"), os.path.join(inputs, f"{role} reads.bed"))
            for role in ("reads", "treatment", "control")}
    sizes = os.path.join(GENOME, "genome.sizes")
    rows = [
        ("paired", {"bam": paired, "paired": True, "model": "count", "parameters": os.path.join(GENOME, "tessel.params")},
         ["--sizes", sizes, "--min-mapq", "10", "--paired", "--", paired],
         "note: fragment_length: auto of the top level does not apply: paired reads take each fragment from its pair\n",
         "fragment_length\tpairs\t", ("signal",)),
        # The example's reads carry no strand shift: auto falls back to its stated length.
        ("bed", {"reads": beds["reads"]},
         ["--bed", "--sizes", sizes, "--fragment-length", "auto", "--", beds["reads"]],
         "note: min_mapq: 10 of the top level does not apply to a BED of reads\n"
         "tesselbin: ", "fragment_length\tfallback\t", ("signal",)),
        ("bed_pair", {"treatment": beds["treatment"], "control": beds["control"]},
         ["--bed", "--sizes", sizes, "--control-counts", "--fragment-length", "auto", "--",
          beds["treatment"], beds["control"]],
         "note: min_mapq: 10 of the top level does not apply to a BED of reads\ntesselbin: ",
         "fragment_length\tfallback\t", ("signal", "enrichment")),
    ]
    workflow = Workflow(os.path.join(folder, "run"), {**programs, **tools}, {name: entry for name, entry, *_ in rows},
                        fragment_length="auto", min_mapq=10)
    done = workflow.succeed()
    for name, entry, options, log, summary, tracks in rows:
        hand = os.path.join(folder, f"hand-{name}")
        subprocess.run([programs["tesselbin"], "--bin-size", str(BIN_SIZE), "-o", hand, *options],
                       capture_output=True, check=True)
        binned = workflow.path(name, "observations")
        # (Snakemake marks a folder it made with its own file.)
        check(sorted(set(os.listdir(binned)) - {".snakemake_timestamp"}) == sorted(os.listdir(hand))
              and all(text(os.path.join(binned, file)) == text(os.path.join(hand, file)) for file in os.listdir(hand)),
              f"{name}: the binning folder differs from tesselbin {options}")
        check(summary in text(os.path.join(binned, "summary.tsv")), f"{name}: no {summary!r} in its summary.tsv")
        check(text(workflow.path(name, "binning.log")).startswith(log), f"{name}: its binning log does not start "
              f"with {log!r}:\n{text(workflow.path(name, 'binning.log'))}")
        found = {kind for kind in ("signal", "enrichment") if os.path.exists(workflow.path(f"{name}.{kind}.bw"))}
        check(found == set(tracks), f"{name}: read tracks {found}")
        regions = len(regions_of(text(workflow.path(f"{name}.regions.bed.gz")).encode()).get("chr1", []))
        check(regions and any(line.startswith(f"  {name}: ") for line in done.stdout.splitlines()),
              f"{name}: no regions on chr1, or no line in the run's console:\n{done.stdout}")


def coverage_tracks(folder):
    """The example's reads.bam as a per-base coverage track, as bedtools
    genomecov -bg writes it (gzip'd), the same intervals as a bigWig, and
    control.bam's track (plain)."""
    if not shutil.which("bedtools"):
        raise Skipped("bedtools is not installed (Debian package bedtools)")
    try:
        import pyBigWig
    except ImportError:
        raise Skipped("pyBigWig is not installed (Debian package python3-pybigwig)") from None
    made = subprocess.run(["bedtools", "genomecov", "-ibam", os.path.join(GENOME, "reads.bam"), "-bg"],
                          capture_output=True, text=True, check=True).stdout
    bedgraph = os.path.join(folder, "reads coverage.bedGraph.gz")
    with gzip.open(bedgraph, "wt") as out:
        out.write(made)
    rows = [line.split("\t") for line in made.splitlines()]
    bigwig = os.path.join(folder, "reads.coverage.bw")
    track = pyBigWig.open(bigwig, "w")
    track.addHeader(list(sizes_of(os.path.join(GENOME, "genome.sizes")).items()))
    track.addEntries([r[0] for r in rows], [int(r[1]) for r in rows], ends=[int(r[2]) for r in rows],
                     values=[float(r[3]) for r in rows])
    track.close()
    control = os.path.join(folder, "control coverage.bedGraph")
    with open(control, "w") as out:
        subprocess.run(["bedtools", "genomecov", "-ibam", os.path.join(GENOME, "control.bam"), "-bg"], stdout=out,
                       check=True)
    return bedgraph, bigwig, control


def case_coverage_tracks_run_the_domain_model(folder, programs):
    """A `coverage:` sample (a bedGraph or a bigWig of per-base coverage)
    runs the domain model by default: its binning folder is tesselbin
    --coverage's by hand (the read length estimated, or given by read_length:),
    its fit tesselfit domain's, and the run writes no read tracks; a read key
    of the top level that does not apply is a note in the binning log. The
    keys that cannot go with a coverage track, and a file under the wrong key,
    are refused before any job, one line naming the sample and the key."""
    build = os.path.dirname(programs["tessel"])
    tools = {name: os.path.join(build, name) for name in ("tesselfit", "tesseldomain")}
    inputs = os.path.join(folder, "inputs")
    os.makedirs(inputs)
    bedgraph, bigwig, control = coverage_tracks(inputs)
    sizes = os.path.join(GENOME, "genome.sizes")
    rows = [
        ("track", {"coverage": bedgraph}, ["--coverage", "--sizes", sizes, "--", bedgraph], "read_length\testimated\t50\n"),
        ("bigwig", {"coverage": bigwig, "read_length": 40},
         ["--coverage", "--sizes", sizes, "--read-length", "40", "--", bigwig], "read_length\tgiven\t40\n"),
        # A control's track beside it: the domain model's background level from its counts.
        ("pair", {"coverage": bigwig, "control": control},
         ["--coverage", "--sizes", sizes, "--control-counts", "--", bigwig, control],
         "control_read_length\testimated\t50\n"),
    ]
    workflow = Workflow(os.path.join(folder, "run"), {**programs, **tools}, {name: entry for name, entry, *_ in rows},
                        bin_size=1000, fragment_length="auto")
    workflow.succeed()
    for name, entry, options, summary in rows:
        hand = os.path.join(folder, f"hand-{name}")
        subprocess.run([programs["tesselbin"], "--bin-size", "1000", "-o", hand, *options], capture_output=True, check=True)
        binned = workflow.path(name, "observations")
        check(sorted(set(os.listdir(binned)) - {".snakemake_timestamp"}) == sorted(os.listdir(hand))
              and all(text(os.path.join(binned, file)) == text(os.path.join(hand, file)) for file in os.listdir(hand)),
              f"{name}: the binning folder differs from tesselbin {options}")
        check(summary in text(os.path.join(binned, "summary.tsv")), f"{name}: no {summary!r} in its summary.tsv")
        note = "note: fragment_length: auto of the top level does not apply to a coverage track\n"
        check(text(workflow.path(name, "binning.log")).startswith(note), f"{name}: its binning log does not start "
              f"with {note!r}:\n{text(workflow.path(name, 'binning.log'))}")
        expected = os.path.join(folder, f"hand-{name}.params")
        subprocess.run([tools["tesselfit"], "--quiet", "domain", expected, hand], capture_output=True, check=True)
        check(text(workflow.path(name, "fitted.params")) == text(expected), f"{name}: fitted.params differs from by hand")
        background = "control" if "control" in entry else "treatment"
        check(f"\nbackground\t{background}\t" in text(expected), f"{name}: the background is not the {background}'s")
        check(not any(os.path.exists(workflow.path(f"{name}.{kind}.bw")) for kind in ("signal", "enrichment")),
              f"{name}: read tracks written for a coverage track")
        check(regions_of(text(workflow.path(f"{name}.regions.bed.gz")).encode()).get("chr1"), f"{name}: no regions on chr1")
        _, row = mqc_table(workflow.path(name, f"{name}_tessel_mqc.tsv"))
        reads = sum(int(line.split("\t")[2]) for line in text(os.path.join(hand, "summary.tsv")).splitlines()
                    if line.startswith("sum\t"))
        check(row["Model"] == "domain" and row["Reads kept"] == str(reads), f"{name}: {row}")
    bam = os.path.join(GENOME, "reads.bam")
    bed = bed_of(bam, os.path.join(inputs, "reads.bed"))
    refused = [
        ({"coverage": bedgraph, "fragment_length": 150},
         "fragment_length: applies to reads (bam:, reads:, or treatment: and control: of reads), not to coverage "
         "tracks: leave it out"),
        ({"bam": bam, "read_length": 50},
         "read_length: applies to a coverage track (coverage:), not to an alignment file (BAM, CRAM or SAM): leave it out"),
        ({"coverage": bedgraph, "read_length": 0},
         "read_length must be a whole number from 1 to 1000000 (or empty for the most common lone read's length), got 0"),
        ({"coverage": bam}, f"coverage: {bam} is a BAM file, not a coverage track: give it as bam:"),
        ({"coverage": bed}, f"coverage: {bed} is a BED of reads, not a coverage track: give it as reads:"),
        ({"bedgraph": bigwig, "parameters": os.path.join(GENOME, "tessel.params")},
         f"bedgraph: {bigwig} is a bigWig, not a bedGraph: give it as coverage:"),
        ({"coverage": bedgraph, "bam": bam},
         "bam: and coverage: are given together: give one of bam: (alignments), reads: (BED reads), bedgraph: or "
         "coverage: (a coverage track), or treatment: and control:"),
        ({"coverage": bedgraph, "model": "difference"},
         "model: difference takes treatment: and control:; give model: count for one input"),
        ({"coverage": bedgraph, "control": os.path.join(GENOME, "control.bam")},
         f"coverage: {bedgraph} is a bedGraph and control: {os.path.join(GENOME, 'control.bam')} is a BAM file: "
         "give a treatment and a control of one kind"),
        ({"coverage": control, "control": control},
         f"control: {control} is the treatment's file {control} (device {os.stat(control).st_dev}, "
         f"inode {os.stat(control).st_ino}): give the control its own file"),
    ]
    for number, (entry, message) in enumerate(refused):
        done = Workflow(os.path.join(folder, f"refused{number}"), {**programs, **tools}, {"s": entry}).run("--dry-run")
        message = f"config: sample s: {message}"
        check((done.returncode, done.stderr) == (1, message + "\n"),
              f"not the one line {message!r} and status 1 ({done.returncode}):\n{done.stderr[-3000:]}")
    # The sizes cannot come from the track's genome unless given.
    done = Workflow(os.path.join(folder, "nosizes"), {**programs, **tools}, {"s": {"coverage": bigwig}},
                    sizes=None).run("--dry-run")
    message = "config: sample s: sizes: is missing: give the chromosome sizes file of the coverage track's genome\n"
    check((done.returncode, done.stderr) == (1, message), f"{message!r}: {done.stderr[-3000:]}")
    # A track tesselbin refuses stops the run with its line, and no program runs.
    for number, (lines, refusal) in enumerate((
            (["chr1\t10\t60\t1", "chr1\t100\t150\t-2"], "{track}:2: coverage -2 is negative"),
            (["chr1\t10\t60\t1", "chr1\t50\t80\t1"],
             "{track}:2: interval chr1:50-80 overlaps chr1:10-60 at line 1: a coverage track gives each position one value"))):
        track = os.path.join(inputs, f"refused{number}.bedGraph")
        with open(track, "w") as out:
            out.write("".join(line + "\n" for line in lines))
        workflow = Workflow(os.path.join(folder, f"stopped{number}"), {**programs, **tools}, {"s": {"coverage": track}})
        done = workflow.run()
        message = "tesselbin: " + refusal.format(track=track)
        check(done.returncode != 0 and message in done.stderr, f"{message!r} missing from:\n{done.stderr[-3000:]}")
        check(not os.path.exists(workflow.path("s", "runs")), f"{message}: a program ran")


def small_genome(folder, lines):
    """A one-chromosome genome of 40 bins with the given bedGraph lines."""
    os.makedirs(folder, exist_ok=True)
    sizes = os.path.join(folder, "small.sizes")
    bedgraph = os.path.join(folder, "small.bedgraph")
    with open(sizes, "w") as out:
        out.write("chrS\t7950\n")
    with open(bedgraph, "w") as out:
        out.write("".join(line + "\n" for line in lines))
    return sizes, bedgraph


def case_off_grid_interval_refused(folder, programs):
    sizes, bedgraph = small_genome(folder, ["chrS\t0\t200\t3", "chrS\t400\t600\t2",
                                            "chrS\t650\t850\t4"])
    workflow = Workflow(os.path.join(folder, "run"), programs, sizes=sizes, samples={
        "small": {"bedgraph": bedgraph, "parameters": os.path.join(GENOME, "tessel.params")}})
    done = workflow.run()
    check(done.returncode != 0, "an off-grid interval did not stop the workflow")
    message = f"tesselbin: {bedgraph}:3: interval chrS:650-850 is not on the grid of 200 bp bins"
    check(message in done.stderr, f"message {message!r} missing from:\n{done.stderr[-3000:]}")
    check(not os.path.exists(workflow.path("small", "runs", "chrS.result")), "a program ran")


def refused_before_any_run(folder, programs, lines, message, sizes_text="chrS\t7950\n", treatment=None):
    """A bedGraph sample (a treatment/control pair when treatment lines are given)
    whose input tesselbin refuses: the workflow stops with tesselbin's line,
    {bedgraph} standing for the bedGraph's path, and no program runs."""
    sizes, bedgraph = small_genome(folder, lines)
    with open(sizes, "w") as out:
        out.write(sizes_text)
    sample = {"bedgraph": bedgraph, "parameters": os.path.join(GENOME, "tessel.params")}
    if treatment is not None:
        path = os.path.join(folder, "treatment.bedgraph")
        with open(path, "w") as out:
            out.write("".join(line + "\n" for line in treatment))
        sample = {"treatment": path, "control": bedgraph, "parameters": os.path.join(GENOME, "tesselminus.params")}
    workflow = Workflow(os.path.join(folder, "run"), programs, sizes=sizes, samples={"small": sample})
    done = workflow.run()
    check(done.returncode != 0, f"{lines} did not stop the workflow")
    message = message.format(bedgraph=bedgraph, sizes=sizes)
    check(message in done.stderr, f"message {message!r} missing from:\n{done.stderr[-3000:]}")
    check(not os.path.exists(workflow.path("small", "runs")), "a program ran")
    check(not os.path.exists(workflow.path("small", "observations")), "observation files were left")


def case_bedgraph_refusals_name_file_and_line(folder, programs):
    cases = [
        # 7950 bp in bins of 200 bp: bins 0 to 39, the last one partial.
        (["chrS\t0\t200\t3", "chrS\t8000\t8200\t5"],
         "tesselbin: {bedgraph}:2: interval chrS:8000-8200 is past the end of chrS (7950 bp)", None),
        (["chrS\t1000\t1200\t1"], "tesselbin: {bedgraph}:1: interval chrS:1000-1200 is past the end of chrS (1100 bp)",
         None),
        (["chrS\t0\t200\tinf"], "tesselbin: {bedgraph}:1: value inf is not a finite decimal number", None),
        (["chrS\t0\t200\t1", "chrS\t200\t400\t2147483648"],
         "tesselbin: {bedgraph}:2: value 2147483648 is beyond the 32-bit range", None),
        (["chrS\t0\t200\t-1"],
         "tesselbin: {bedgraph}:1: treatment - control in bin 0 of chrS is 2147483648, beyond the 32-bit range",
         ["chrS\t0\t200\t2147483647"]),
    ]
    for number, (lines, message, treatment) in enumerate(cases):
        sizes_text = "chrS\t1100\n" if "1100" in message else "chrS\t7950\n"
        refused_before_any_run(os.path.join(folder, str(number)), programs, lines, message, sizes_text, treatment)


def case_difference_of_decimals_is_exact(folder, programs):
    """2.3 - 0.3 is 2 and 0.1 - 0.3 is -0.2 in the observation file, not
    1.9999999999999998 (which the program would truncate to 1)."""
    sizes, control = small_genome(folder, ["chrS\t0\t200\t0.3", "chrS\t200\t400\t0.3"])
    treatment = os.path.join(folder, "treatment.bedgraph")
    with open(treatment, "w") as out:
        out.write("chrS\t0\t200\t2.3\nchrS\t200\t400\t0.1\nchrS\t400\t7950\t1e0\n")
    workflow = Workflow(os.path.join(folder, "run"), programs, sizes=sizes, samples={
        "small": {"treatment": treatment, "control": control,
                  "parameters": os.path.join(GENOME, "tesselminus.params")}})
    workflow.succeed()
    with open(workflow.path("small", "observations", "chrS.txt")) as data:
        check(data.read() == "0\t2\n1\t-0.2\n" + "".join(f"{i}\t1\n" for i in range(2, 40)),
              "the difference is not exact")


def case_command_line_values_read_as_yaml(folder, programs):
    """--config compress=false frozen_time= (strings on a command line) and
    frozen_time: "" in the file mean what the YAML file's false and empty mean."""
    sizes, bedgraph = small_genome(folder, ["chrS\t0\t1000\t6"])
    sample = {"bedgraph": bedgraph, "parameters": os.path.join(GENOME, "tessel.params")}
    workflow = Workflow(os.path.join(folder, "run"), programs, sizes=sizes, samples={"small": sample},
                        frozen_time="")
    plan = workflow.plan("--config", "compress=false")
    check("tessel --regions" in plan and "faketime" not in plan, f"frozen_time \"\" still freezes the clock:\n{plan}")
    workflow.succeed("--config", "compress=false", "frozen_time=")
    check(os.path.exists(workflow.path("small.regions.bed")), "compress=false did not give plain outputs")


def case_configurations_refused_before_any_binning(folder, programs):
    """Names the workflow cannot take; a configuration file that gives a sample
    or a key twice (which YAML and JSON readers take silently as the last one);
    a key's file that is not there, a control that is the treatment's own file,
    a parameter file that is not fit and not there, a treatment without a
    control: refused before any binning, with one line on standard error that
    names the sample, the key and what to give instead, and status 1 (no
    traceback of Snakemake's)."""
    sizes, bedgraph = small_genome(folder, ["chrS\t0\t1000\t6"])
    braced = os.path.join(folder, "braced.sizes")
    with open(braced, "w") as out:
        out.write("chrS\t7950\nchr{S}\t7950\n")
    sample = {"bedgraph": bedgraph, "parameters": os.path.join(GENOME, "tessel.params")}
    entry = f"  small:\n    bedgraph: {bedgraph}\n    parameters: {sample['parameters']}\n"
    head = f"bin_size: {BIN_SIZE}\nsizes: {sizes}\nprograms: {json.dumps(programs)}\nsamples:\n"
    none = os.path.join(folder, "none")
    reads = {"bam": os.path.join(GENOME, "reads.bam"), "model": "count", "parameters": sample["parameters"]}
    treatment, graph = os.path.join(GENOME, "treatment.bam"), os.path.join(GENOME, "treatment.bedgraph.gz")
    linked = os.path.join(folder, "control.bedgraph.gz")
    os.symlink(graph, linked)
    cases = [
        ({"samples": {"-small": sample}}, None,
         "{config}: sample name '-small' must not start with '-' or hold '{{', '}}' or white space"),
        ({"samples": {"small": sample}, "sizes": braced}, None,
         "{braced}: chromosome name 'chr{{S}}' holds '{{' or '}}', which Snakemake would read as a wildcard"),
        ({}, head + entry + entry.replace("small", "other") + entry,
         "{config} line 11: sample small is given twice (first at line 5)"),
        ({}, head + entry + "    min_mapq: 1\n    min_mapq: 2\n",
         "{config} line 9: key min_mapq of samples: small is given twice (first at line 8)"),
        # A file a key names that is not there, the sizes a default of the top level.
        ({"samples": {"small": {**reads, "exclude": none}}}, None, f"config: sample small: exclude: {none} does not exist"),
        ({"samples": {"small": {**reads, "reference": none}}}, None,
         f"config: sample small: reference: {none} does not exist"),
        ({"samples": {"small": sample}, "sizes": none}, None, f"config: sample small: sizes: {none} does not exist"),
        ({"samples": {"small": {**sample, "parameters": none}}}, None,
         f"config: sample small: parameters: {none} is neither fit nor a readable file: give fit, or a parameter "
         f"file's path"),
        ({"samples": {"small": {**sample, "parameters": "fitted"}}}, None,
         "config: sample small: parameters: fitted is neither fit nor a readable file in {folder}, where snakemake "
         "runs: give fit, or a parameter file's path"),
        ({"samples": {"small": {**reads, "bam": "data/chipp.bam"}}}, None,
         "config: sample small: bam: data/chipp.bam does not exist in {folder}, where snakemake runs"),
        ({"samples": {"small": {"treatment": treatment}}}, None,
         "config: sample small: treatment: has no control: beside it; use bam: for a treatment without a control "
         "(reads: for BED reads, bedgraph: for a bedGraph)"),
        ({"samples": {"small": {"treatment": treatment, "control": none}}}, None,
         f"config: sample small: control: {none} does not exist"),
        ({"samples": {"small": {**reads, "bam": folder}}}, None, f"config: sample small: bam: {folder} is a folder, not a file"),
        ({"samples": {"small": sample}, "output": os.path.join(sizes, "results")}, None,
         f"{os.path.join(sizes, 'results')}: the output folder cannot be made or held (Not a directory)"),
        # The control the treatment's file: by the same name, by another, through a link.
        ({"samples": {"small": {"treatment": treatment, "control": treatment, "model": "difference",
                                "parameters": os.path.join(GENOME, "tesselminus.params")}}}, None,
         f"config: sample small: control: {treatment} is the treatment's file {treatment} "
         f"(device {os.stat(treatment).st_dev}, inode {os.stat(treatment).st_ino})"),
        ({"samples": {"small": {"treatment": treatment, "control": os.path.join(GENOME, ".", "treatment.bam")}}}, None,
         f"config: sample small: control: {os.path.join(GENOME, '.', 'treatment.bam')} is the treatment's file {treatment} "
         f"(device {os.stat(treatment).st_dev}, inode {os.stat(treatment).st_ino})"),
        ({"samples": {"small": {"treatment": graph, "control": linked,
                                "parameters": os.path.join(GENOME, "tesselminus.params")}}}, None,
         f"config: sample small: control: {linked} is the treatment's file {graph} "
         f"(device {os.stat(graph).st_dev}, inode {os.stat(graph).st_ino})"),
    ]
    for number, (config, text, message) in enumerate(cases):
        workflow = Workflow(os.path.join(folder, f"run{number}"), programs, **{"sizes": sizes, "samples": {"small": sample}, **config})
        if text is not None:
            workflow.write_config(text)
        done = workflow.run()
        message = message.format(config=workflow.configfile, braced=braced, folder=workflow.folder)
        if number == 1:  # tesselbin's line, from the checkpoint's job
            check(done.returncode != 0 and message in done.stderr, f"{message!r} missing from:\n{done.stderr[-3000:]}")
        else:
            check((done.returncode, done.stdout) == (1, "") and done.stderr.startswith(message)
                  and done.stderr.count("\n") == 1 and done.stderr.endswith("\n"),
                  f"not the one line {message!r} and status 1 ({done.returncode}):\n{done.stderr[-3000:]}")
        check(not os.path.exists(workflow.path("small", "observations")), f"{message}: a sample was binned")


def case_chromosome_lists_refused_before_any_run(folder, programs):
    """What tesselbin refuses in a sample's chromosomes (the sizes file, the
    chosen chromosomes, a CRAM file's reference) stops the workflow with
    tesselbin's line for each sample, before any sample is binned."""
    sizes, bedgraph = small_genome(folder, ["chrS\t0\t1000\t6"])
    parameters = os.path.join(GENOME, "tessel.params")
    reference, alignments, cram = (os.path.join(folder, name) for name in ("chrS.fa", "chrS.sam", "chrS.cram"))
    with open(reference, "w") as out:
        out.write(">chrS\n" + "ACGT" * 1987 + "AC\n")
    with open(alignments, "w") as out:
        out.write("@SQ\tSN:chrS\tLN:7950\nr1\t0\tchrS\t1\t60\t10M\t*\t0\t0\tACGTACGTAC\t*\n")
    subprocess.run(["samtools", "view", "-C", "-T", reference, "-o", cram, alignments], check=True)
    samples, messages = {}, []
    for number, (content, message) in enumerate([
            ("chrS\t7950\nchrS\t100\n", "{sizes}: chromosome chrS is listed twice"),
            ("chrS\tlong\n", "{sizes}:1: expected a chromosome name and a positive length, got 'chrS\\tlong'"),
            ("chrS\t0\n", "{sizes}:1: expected a chromosome name and a positive length"),
            ("# only a comment\n", "{sizes}: no chromosomes"),
            ("chrS\t7950\n", "{sizes}: chromosome chrQ of --chromosomes is not listed")]):
        path = os.path.join(folder, f"{number}.sizes")
        with open(path, "w") as out:
            out.write(content)
        samples[f"s{number}"] = {"bedgraph": bedgraph, "parameters": parameters, "sizes": path,
                                 **({"chromosomes": ["chrS", "chrQ"]} if "chrQ" in message else {})}
        messages.append(message.format(sizes=path))
    samples["cram"] = {"bam": cram, "model": "count", "parameters": parameters}
    messages.append(f"{cram}: a CRAM file needs its reference: give --reference FASTA")
    workflow = Workflow(os.path.join(folder, "run"), programs, samples, sizes=None)
    done = workflow.run("--keep-going")
    for message in messages:
        check(done.returncode != 0 and message in done.stderr, f"{message!r} missing from:\n{done.stderr[-3000:]}")
    for name in samples:
        check(not os.path.exists(workflow.path(name, "observations")), f"{name} was binned")
    # With its reference, the CRAM file's chromosomes are those of its header.
    workflow = Workflow(os.path.join(folder, "reference"), programs, sizes=None,
                        samples={"cram": {**samples["cram"], "reference": reference}})
    workflow.succeed("--until", "chromosomes")
    check(text(workflow.path("cram", "chrom.sizes")) == "chrS\t7950\n", "the CRAM file's header is not listed")


def case_alignments_without_sizes_use_the_header(folder, programs):
    """A BAM sample and a treatment/control BAM sample with no sizes file: the
    chromosomes of the header are run, in header order, and merged."""
    samples = {name: example_samples()[name] for name in ("reads", "contrast_reads")}
    workflow = Workflow(os.path.join(folder, "run"), programs, samples, sizes=None)
    workflow.succeed()
    expected = text(os.path.join(GENOME, "genome.sizes"))
    for name in samples:
        check(text(workflow.path(name, "chrom.sizes")) == expected, f"{name}: chrom.sizes is not the header's")
        summary = text(workflow.path(name, "observations", "summary.tsv"))
        check("fragment_length\tgiven\t150\n" in summary, f"{name}: {summary}")
    summary = text(workflow.path("reads", "observations", "summary.tsv"))
    check("dropped_duplicate\ttreatment\t" in summary and "dropped_low_mapq\ttreatment\t0\n" not in summary,
          f"reads: the filters dropped nothing: {summary}")


def case_names_with_blanks_and_quotes(folder, programs):
    """Sample names and paths come from the user: quoted on every command line
    (paths with blanks too). Chromosome names with '=' or a leading '-', which
    tesselbin takes, go through every step as well: merged in name order, the
    bigWig and the report. Also the plain (uncompressed) outputs."""
    inputs = os.path.join(folder, "in put's")
    sizes, bedgraph = small_genome(inputs, ["chrS\t0\t1000\t6", "chrS\t7800\t7950\t6",
                                            "a=b\t200\t600\t5", "-chrT\t0\t400\t7"])
    chromosomes = {"chrS": 7950, "a=b": 1000, "-chrT": 600}
    with open(sizes, "w") as out:
        out.write("".join(f"{chrom}\t{length}\n" for chrom, length in chromosomes.items()))
    parameters = os.path.join(inputs, "tessel $params")
    shutil.copy(os.path.join(GENOME, "tessel.params"), parameters)
    sample = {"bedgraph": bedgraph, "parameters": parameters}
    name = "o'dd\"name\";$x"  # no white space: names with it are refused
    workflow = Workflow(os.path.join(folder, "run; dir"), programs, sizes=sizes,
                        samples={name: sample}, compress=False)
    workflow.succeed()
    runs = by_hand(inputs, programs, "hand", sample, chromosomes)
    order = sorted(chromosomes)
    check(order == ["-chrT", "a=b", "chrS"], f"{order}")
    for kind, column, track in (("regions.bed", 2, track_line(name, "tessel")), ("foreground.bedgraph", 3, None),
                                ("regions.broadPeak", 4, track_line(name, "tessel", kind="broadPeak"))):
        expected = b"".join(runs[chrom][column] for chrom in order)
        with open(workflow.path(f"{name}.{kind}"), "rb") as data:
            check(data.read() == (track + named_genome_wide(expected) if track else expected),
                  f"{kind} differs from the hand runs")
    check(all(runs[chrom][2] for chrom in chromosomes), "a chromosome without regions shows nothing")
    with open(workflow.path(f"{name}.foreground.bw"), "rb") as data:
        check(data.read() == bigwig_by_hand(inputs, programs, "hand", sizes, chromosomes),
              "the bigWig differs from tesselregions --bigwig of the hand runs")
    _, row = mqc_table(workflow.path(name, f"{name}_tessel_mqc.tsv"))
    check(row["Regions"] == str(sum(len(runs[chrom][2].splitlines()) for chrom in chromosomes)), f"{row}")


def scaffolds(folder, count=24):
    """A draft assembly of many small scaffolds (ctg1 ... ctg<count>, 1 to 12 kb,
    listed in number order, which is not their names' byte order), a bedGraph
    of values on it, and treatment and control BAMs (samtools, from SAM text)
    whose treatment reads gather in a stretch of every third scaffold."""
    import random
    draw = random.Random(11)
    lengths = {f"ctg{k}": draw.randrange(1000, 12000) for k in range(1, count + 1)}
    sizes = os.path.join(folder, "scaffolds.sizes")
    with open(sizes, "w") as out:
        out.write("".join(f"{chrom}\t{length}\n" for chrom, length in lengths.items()))
    graph, reads = [], {"treatment": [], "control": []}
    for k, (chrom, length) in enumerate(lengths.items()):
        bins = -(-length // BIN_SIZE)
        for i in range(bins):
            value = draw.randrange(8, 14) if k % 3 == 0 and bins // 3 <= i < bins // 2 else draw.randrange(0, 3)
            if value:
                graph.append(f"{chrom}\t{i * BIN_SIZE}\t{min((i + 1) * BIN_SIZE, length)}\t{value}\n")
        for role, rich in (("treatment", k % 3 == 0), ("control", False)):
            for _ in range(length // 50):
                start = (draw.randrange(length // 3, length // 2) if rich and draw.random() < 0.5
                         else draw.randrange(0, length - 40))
                reads[role].append((chrom, start))
    bedgraph = os.path.join(folder, "scaffolds.bedgraph")
    with open(bedgraph, "w") as out:
        out.writelines(graph)
    header = "@HD\tVN:1.6\tSO:coordinate\n" + "".join(f"@SQ\tSN:{c}\tLN:{n}\n" for c, n in lengths.items())
    order = {chrom: k for k, chrom in enumerate(lengths)}
    bams = {}
    for role, placed in reads.items():
        sam = os.path.join(folder, f"{role}.sam")
        with open(sam, "w") as out:
            out.write(header)
            for n, (chrom, start) in enumerate(sorted(placed, key=lambda read: (order[read[0]], read[1]))):
                out.write(f"r{n}\t{16 if n % 2 else 0}\t{chrom}\t{start + 1}\t60\t40M\t*\t0\t0\t*\t*\n")
        bams[role] = os.path.join(folder, f"{role}.bam")
        subprocess.run(["samtools", "view", "-b", "-o", bams[role], sam], check=True)
    return sizes, lengths, bedgraph, bams


def case_scaffolds_in_batches_as_one_job_each(folder, programs):
    """A sample of more chromosomes than `batches` runs them in that many batch
    jobs (the lists, and a program run with its tesselregions conversions a batch): a
    bedGraph sample through tessel (sampled, under the frozen clock) and a
    treatment/control BAM sample through tesselfit and tesseldomain. Every
    file is byte for byte that of the route of a job a chromosome: the merged
    tracks, their indexes and the bigWigs, each chromosome's result and region
    file, the fitted parameters and the report's tables."""
    build = os.path.dirname(programs["tessel"])
    tools = {name: os.path.join(build, name) for name in ("tesselfit", "tesseldomain")}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            raise Failure(f"{name} is not built beside tessel ({path})")
    sizes, lengths, bedgraph, bams = scaffolds(folder)
    samples = {"graph": {"bedgraph": bedgraph, "parameters": os.path.join(GENOME, "tessel.params")},
               "reads": {"treatment": bams["treatment"], "control": bams["control"]}}
    routes = {}
    for name, extra in (("each", {}), ("batched", {"batches": 4})):
        workflow = Workflow(os.path.join(folder, name), {**programs, **tools}, samples, sizes=sizes, **extra)
        done = workflow.succeed("--printshellcmds")
        routes[name] = (workflow, done.stdout + done.stderr, workflow.outputs())
    each, batched = routes["each"][2], routes["batched"][2]
    # One job a chromosome with 64 batches (the default) above the 24 chromosomes; 4 batch jobs with 4.
    stats = {}
    for route, (_, said, _) in routes.items():  # the jobs' blocks, which --printshellcmds shows
        jobs = stats[route] = {}
        for rule in re.findall(r"^(?:local)?(?:rule|checkpoint) ([a-z_]+):$", said, re.MULTILINE):
            jobs[rule] = jobs.get(rule, 0) + 1
    check(stats["each"].get("run") == 2 * len(lengths) and "batch_run" not in stats["each"], f"{stats['each']}")
    check(stats["batched"].get("batch_run") == 8 and stats["batched"].get("batch_lists") == 2
          and "run" not in stats["batched"], f"{stats['batched']}")
    for sample in samples:
        check(sorted(os.listdir(routes["batched"][0].path(sample, "batches")))
              == ["0", "0.foreground.bedgraph", "0.log", "0.regions.bed", "0.regions.broadPeak",
                  "1", "1.foreground.bedgraph", "1.log", "1.regions.bed", "1.regions.broadPeak",
                  "2", "2.foreground.bedgraph", "2.log", "2.regions.bed", "2.regions.broadPeak",
                  "3", "3.foreground.bedgraph", "3.log", "3.regions.bed", "3.regions.broadPeak", "lists"],
              f"{sample}: the batch folder holds {os.listdir(routes['batched'][0].path(sample, 'batches'))}")
        # Batches in byte order of the names, each a contiguous stretch of it.
        listed = [line.split("\t")[0] for k in range(4)
                  for line in text(routes["batched"][0].path(sample, "batches", "lists", f"{k}.regions")).splitlines()]
        check(listed == sorted(lengths), f"{sample}: the batches take {listed}")
        merged = [f"{sample}.{kind}" for kind in ("regions.bed.gz", "regions.bed.gz.tbi", "regions.broadPeak.gz",
                                                  "regions.broadPeak.gz.tbi", "foreground.bedgraph.gz",
                                                  "foreground.bedgraph.gz.tbi", "foreground.bw")]
        merged += [os.path.join(sample, f"{sample}_tessel_mqc.tsv"), os.path.join(sample, f"{sample}_tessel_inputs_mqc.tsv")]
        if sample == "reads":
            merged += ["reads.signal.bw", os.path.join("reads", "fitted.params")]
        for path in merged:
            check(path in each and each[path] == batched.get(path), f"{path} differs between the routes")
        check(regions_of(text(os.path.join(routes["each"][0].path(), f"{sample}.regions.bed.gz")).encode()),
              f"{sample}: no regions at all")
        runs = {os.path.basename(path): data for path, data in batched.items()
                if path.startswith(os.path.join(sample, "batches", "")) and path.endswith((".result", ".regions.tsv"))}
        for chrom in lengths:
            for kind in ("result", "regions.tsv"):
                path = os.path.join(sample, "runs", f"{chrom}.{kind}")
                check(each[path] == runs.get(f"{chrom}.{kind}"), f"{sample} {chrom}: its {kind} differs between the routes")
        check(len(runs) == 2 * len(lengths), f"{sample}: {sorted(runs)}")


def wrapped(path, program, before):
    """A program that runs the shell lines before, then the program."""
    with open(path, "w") as out:
        out.write(f"#!/bin/sh\n{before}\nexec '{program}' \"$@\"\n")
    os.chmod(path, 0o755)
    return path


def wait_for(path, process):
    deadline = time.monotonic() + 120
    while not os.path.exists(path):
        check(process.poll() is None, f"the run ended ({process.returncode}) before {path} appeared")
        check(time.monotonic() < deadline, f"{path} did not appear in 120 s")
        time.sleep(0.05)


def case_second_runs_after_the_first(folder, programs):
    """A second run into the output folder of a first one. After a program
    failed, with its message on the console, and was mended; after a setting
    of the configuration changed (the seed); after an input's content changed,
    the file replaced with an older time than the outputs (a copy that kept
    its time, a restored backup): it redoes what the failure, the setting or
    the content reaches, its outputs those of a fresh run. Beside a run still
    going it is refused at once, naming the folder and the other run; after a
    killed run, whose lock file stays, it runs."""
    inputs = os.path.join(folder, "inputs")
    os.makedirs(inputs)
    files = {name: os.path.join(inputs, name) for name in ("reads.bam", "black.bed", "tessel.params")}
    shutil.copy(os.path.join(GENOME, "reads.bam"), files["reads.bam"])
    shutil.copy(os.path.join(GENOME, "tessel.params"), files["tessel.params"])
    with open(files["black.bed"], "w") as out:
        out.write("chr1\t120000\t125100\n")
    samples = {"reads": {"bam": files["reads.bam"], "model": "count", "parameters": files["tessel.params"],
                         "exclude": files["black.bed"], **READING}}
    # Seeded rather than frozen: the wrapped programs below would wait under a frozen clock.
    seeded = {"frozen_time": None, "seed": 7}
    # tessel failing on chr2 until it is mended.
    mended = os.path.join(folder, "mended")
    failing = wrapped(os.path.join(folder, "failing"), programs["tessel"],
                      f"[ -e '{mended}' ] || case \"$*\" in *chr2.txt*) echo 'tessel: chr2 went wrong' >&2; exit 3 ;; esac")
    first = Workflow(os.path.join(folder, "first"), {**programs, "tessel": failing}, samples, **seeded)
    done = first.run()
    check(done.returncode != 0 and "\ntessel: chr2 went wrong\n" in done.stderr,
          f"the failed program's line is not on the console:\n{done.stderr[-3000:]}")

    def mend():
        with open(mended, "w"):
            pass

    def replace(name, content):
        def change():
            older = min(os.stat(first.path(path)).st_mtime for path in first.outputs()) - 86400
            with open(files[name], "wb") as out:
                out.write(content)
            os.utime(files[name], (older, older))
        return change
    def reseed():
        seeded["seed"] = 8
        Workflow(first.folder, first.programs, samples, **seeded)

    with open(os.path.join(GENOME, "treatment.bam"), "rb") as data:
        other_reads = data.read()
    rows = [("the failed program mended", mend),
            # Snakemake's record of each job's params, which it keeps without pandas here.
            ("the seed changed in the configuration", reseed),
            ("reads.bam replaced by an older file", replace("reads.bam", other_reads)),
            ("black.bed replaced by an older file", replace("black.bed", b"chr2\t60050\t61000\n")),
            ("tessel.params edited, with an older time", replace("tessel.params", b"279\n60\n10\n2000\n0\n1\n"))]
    for number, (what, change) in enumerate(rows):
        before = first.timeless_outputs()
        change()
        first.succeed()
        fresh = Workflow(os.path.join(folder, f"fresh{number}"), programs, samples, **seeded)
        fresh.succeed()
        after, expected = first.timeless_outputs(), fresh.timeless_outputs()
        stale = sorted(path for path in expected.keys() | after.keys() if after.get(path) != expected.get(path))
        check(not stale, f"{what}: {stale} differ from a fresh run")
        check(any(before.get(path) != data for path, data in after.items()), f"{what}: no output changed")
    # A run held in its first program run, and a second beside it from another folder.
    waiting, opened = os.path.join(folder, "waiting"), os.path.join(folder, "open")
    gated = wrapped(os.path.join(folder, "gated"), programs["tessel"],
                    f"touch '{waiting}'\nwhile [ ! -e '{opened}' ]; do sleep 0.05; done")
    held = Workflow(os.path.join(folder, "held"), {**programs, "tessel": gated}, samples, **seeded)
    running = held.start()
    try:
        wait_for(waiting, running)
        beside = Workflow(os.path.join(folder, "beside"), programs, samples, output=held.path(), **seeded)
        done = beside.run()
        message = (f"{held.path()}: the output folder is in use by another run (snakemake pid {running.pid} on "
                   f"{socket.gethostname()}, run from {os.path.realpath(held.folder)}, since ")
        check(done.returncode != 0 and message in done.stderr, f"{message!r} missing from:\n{done.stderr[-3000:]}")
    finally:
        os.killpg(running.pid, signal.SIGKILL)
        running.wait()
    lock = held.path(".tessel-workflow.lock")
    check(os.path.exists(lock), "the killed run left no lock file: the row shows nothing")
    with open(opened, "w"):
        pass
    beside.succeed()
    check(beside.timeless_outputs() == first.timeless_outputs(), "the run after the killed one differs from a fresh run")
    check(not os.path.exists(lock), "the lock file stayed after the run")


CONDITIONS = os.path.join(SOURCE, "examples", "conditions")


def condition_samples(spikeins=None):
    """The two-condition example's replicates, each a sample that says its
    condition (and its spike-in reads where given)."""
    samples = {}
    for name in ("wt1", "wt2", "treated1", "treated2"):
        condition = name.rstrip("12")
        samples[name] = {"treatment": os.path.join(CONDITIONS, f"{name}.bam"),
                         "control": os.path.join(CONDITIONS, f"{condition}-input.bam"), "condition": condition,
                         **({"spikein": spikeins[name]} if spikeins else {})}
    return samples


def contrast_tools(programs):
    build = os.path.dirname(programs["tessel"])
    tools = {name: os.path.join(build, name) for name in ("tesselfit", "tesseldomain", "tesselcontrast")}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            raise Failure(f"{name} is not built beside tessel ({path})")
    return {**programs, **tools}


def broadpeak_lines(path):
    return [line.split("\t") for line in text(path).splitlines()]


def case_conditions_and_contrasts(folder, programs):
    """Samples that say their condition, and a contrast of two conditions:
    each condition's domains and the contrast's differential regions, each
    bgzip-compressed and indexed, the same as tesselcontrast's by hand on the
    workflow's own binned folders; the gained and lost domains of the example
    called in their direction; the MultiQC table of the contrast from its
    summary; spike-ins that say the second condition holds half the mark
    shift the global ratio and the fold changes, not the regions."""
    tools = contrast_tools(programs)
    workflow = Workflow(os.path.join(folder, "depth"), tools, condition_samples(), sizes=None, bin_size=1000,
                        fragment_length=150, contrasts={"wt-vs-treated": ["wt", "treated"]})
    workflow.succeed()
    for name in ("wt.regions.broadPeak.gz", "treated.regions.broadPeak.gz", "wt-vs-treated.differential.broadPeak.gz"):
        check(os.path.exists(workflow.path(name)) and os.path.exists(workflow.path(name + ".tbi")),
              f"{name} or its index is missing")
    for name in ("wt.foreground.bw", "treated.foreground.bw", "wt-vs-treated.differs.bw"):
        check(os.path.exists(workflow.path(name)), f"{name} is missing")
    # By hand: the design of the workflow's folders, one condition or two.
    design = os.path.join(folder, "design.tsv")
    with open(design, "w") as out:
        for name in ("wt1", "wt2", "treated1", "treated2"):
            out.write(f"{name}\t{name.rstrip('12')}\t{workflow.path(name, 'observations')}\tdepth\n")
    for conditions, made in (("wt", "wt.regions.broadPeak"), ("treated", "treated.regions.broadPeak"),
                             ("wt,treated", "wt-vs-treated.differential.broadPeak")):
        prefix = os.path.join(folder, conditions.replace(",", "-"))
        subprocess.run([tools["tesselcontrast"], "--posterior", "--conditions", conditions, design, prefix],
                       capture_output=True, check=True)
        suffix = ".regions.broadPeak" if "," not in conditions else ".differential.broadPeak"
        with open(prefix + suffix) as hand:
            check(text(workflow.path(made + ".gz")) == hand.read(), f"{made} differs from tesselcontrast by hand")
    regions = broadpeak_lines(workflow.path("wt-vs-treated.differential.broadPeak.gz"))
    called = {(fields[0], fields[5]) for fields in regions}
    for chrom, start, end, strand in (("chrA", 420000, 470000, "+"), ("chrA", 250000, 310000, "-"),
                                      ("chrB", 200000, 260000, "+"), ("chrB", 320000, 360000, "-")):
        check(any(f[0] == chrom and f[5] == strand and int(f[1]) < end and int(f[2]) > start for f in regions),
              f"no {strand} region over {chrom}:{start}-{end}: {regions}")
    check(len(regions) == 4 and len(called) == 4, f"not the example's four differential domains: {regions}")
    table = text(workflow.path("wt-vs-treated", "wt-vs-treated_tessel_contrast_mqc.tsv")).splitlines()
    check(table[0] == "# id: 'tessel_contrast'" and table[2].split("\t")[:5] == ["wt-vs-treated", "wt", "treated", "2", "2"],
          f"the contrast's table: {table}")
    if shutil.which("multiqc"):
        with open(workflow.path("multiqc_report.html")) as data:
            html = data.read()
        with open(os.path.join(SOURCE, "workflow", "multiqc_config.yaml")) as data:
            section = yaml.safe_load(data)["custom_data"]["tessel_contrast"]
        check('id="tessel_contrast_table"' in html, "the MultiQC report has no contrast section")
        for said in (section["description"], *(column["description"] for column in section["headers"].values())):
            check(html_escape(said) in html, f"the MultiQC report lacks the contrast section's words {said!r}")
    # replicate_calls: false: the replicates binned (their read bigWigs), not
    # called alone, and the conditions' and contrast's outputs as before.
    alone = Workflow(os.path.join(folder, "alone"), tools, condition_samples(), sizes=None, bin_size=1000,
                     fragment_length=150, contrasts={"wt-vs-treated": ["wt", "treated"]}, replicate_calls=False)
    done = alone.succeed()
    for name in ("wt.regions.broadPeak.gz", "treated.foreground.bw", "wt-vs-treated.differential.broadPeak.gz",
                 "wt-vs-treated.differs.bw", "wt1.signal.bw", "treated2.enrichment.bw",
                 os.path.join("wt-vs-treated", "wt-vs-treated_tessel_contrast_mqc.tsv")):
        with open(workflow.path(name), "rb") as first, open(alone.path(name), "rb") as second:
            check(first.read() == second.read(), f"{name} differs with replicate_calls: false")
    for name in ("wt1.regions.bed.gz", "wt1.regions.broadPeak.gz", "treated2.foreground.bw",
                 os.path.join("wt1", "fitted.params"), os.path.join("wt1", "runs"),
                 os.path.join("wt1", "wt1_tessel_mqc.tsv")):
        check(not os.path.exists(alone.path(name)), f"{name} was made with replicate_calls: false")
    check("  wt1 (replicate of wt, not called alone): wt1.signal.bw, wt1.enrichment.bw\n" in done.stdout
          and "wt1: " not in done.stdout, f"the run's lines on the replicates: {done.stdout}")
    # Spike-ins: treated's twice wt's share of the reads, half the mark a cell.
    spiked = Workflow(os.path.join(folder, "spiked"), tools,
                      condition_samples({"wt1": 1000, "wt2": 1300, "treated1": 1800, "treated2": 2400}), sizes=None,
                      bin_size=1000, fragment_length=150, contrasts={"wt-vs-treated": ["wt", "treated"]})
    spiked.succeed()
    by_spikein = broadpeak_lines(spiked.path("wt-vs-treated.differential.broadPeak.gz"))
    check([f[:6] + f[7:] for f in by_spikein] == [f[:6] + f[7:] for f in regions],
          "the spike-ins changed the regions or their probabilities")
    check(all(float(s[6]) < float(d[6]) - 0.5 for s, d in zip(by_spikein, regions)),
          f"the spike-ins did not lower the fold changes: {by_spikein} against {regions}")
    ratio = float(text(spiked.path("wt-vs-treated", "wt-vs-treated_tessel_contrast_mqc.tsv")).splitlines()[2].split("\t")[-1])
    check(abs(ratio + 1) < 0.3, f"the global log2 ratio by spike-ins is {ratio}, not about -1")


def case_condition_keys_refused(folder, programs):
    """The keys of conditions and contrasts that do not hold, each refused
    before any binning with one line naming the sample or contrast, the key
    and what to give instead."""
    tools = contrast_tools(programs)
    samples = condition_samples()
    bedgraph = os.path.join(GENOME, "sampleB.bedgraph")
    cases = [
        ({"contrasts": {"c": ["wt", "mutant"]}}, "config: contrasts: c: no sample says condition: mutant "
                                                 "(the samples' conditions: wt, treated)"),
        ({"contrasts": {"c": ["wt", "wt"]}}, "config: contrasts: c: compares wt with itself: give two conditions"),
        ({"contrasts": {"c": ["wt"]}}, "config: contrasts: c must be two condition names, [first, second], got ['wt']"),
        ({"contrasts": {"wt1": ["wt", "treated"]}}, "config: contrasts: wt1: is also the name of a sample"),
        ({"contrasts": {"wt": ["wt", "treated"]}}, "config: contrasts: wt: is also the name of a condition"),
        ({"contrasts": {"c": ["wt", "treated"]},
          "samples": {**samples, "wt1": {**samples["wt1"], "spikein": 1000}}},
         "config: sample wt2: spikein: is missing: the replicates of contrast c are scaled by their spike-ins"),
        ({"samples": {**samples, "wt1": {**samples["wt1"], "spikein": 0}}},
         "config: sample wt1: spikein must be the reads of the spike-in genome, a number above 0, got 0"),
        ({"samples": {**samples, "loose": {"bam": os.path.join(CONDITIONS, "wt1.bam"), "spikein": 10}}},
         "config: sample loose: condition (the condition whose replicate spikein: scales) is missing"),
        ({"samples": {**samples, "wt2": {**samples["wt2"], "condition": "wt1"}}},
         "config: sample wt2: condition: wt1 is also a sample's name"),
        ({"samples": {**samples, "wt2": {**samples["wt2"], "condition": "-x"}}},
         "config: sample wt2: condition must be a name of letters, digits"),
        ({"samples": {**samples, "wt2": {**samples["wt2"], "bin_size": 500}}},
         "config: sample wt2: bin_size: 500 is not the bin_size 1000 of sample wt1, a replicate of condition wt too"),
        ({"samples": {**samples, "graph": {"bedgraph": bedgraph, "sizes": os.path.join(GENOME, "genome.sizes"),
                                           "parameters": os.path.join(GENOME, "tessel.params"), "condition": "wt"}}},
         "config: sample graph: condition: takes a sample of reads"),
        ({"samples": {**samples, "wt2": {**samples["wt2"], "model": "difference",
                                         "parameters": os.path.join(GENOME, "tesselminus.params")}}},
         "config: sample wt2: condition: weighs the replicates' counts with the domain model: leave model: difference out"),
        ({"samples": {"loose": {"bam": os.path.join(CONDITIONS, "wt1.bam")}}, "replicate_calls": False},
         "config: replicate_calls: false leaves out the calls of conditions' replicates alone, but no sample says "
         "condition:"),
        ({"replicate_calls": "no"}, "config: replicate_calls must be true or false"),
    ]
    for number, (config, message) in enumerate(cases):
        workflow = Workflow(os.path.join(folder, f"run{number}"), tools,
                            **{"samples": samples, "sizes": None, "bin_size": 1000, **config})
        done = workflow.run()
        check((done.returncode, done.stdout) == (1, "") and done.stderr.startswith(message)
              and done.stderr.count("\n") == 1,
              f"not the one line {message!r} and status 1 ({done.returncode}):\n{done.stderr[-3000:]}")
        check(not os.path.exists(workflow.path("wt1", "observations")), f"{message}: a sample was binned")


CASES = {name[len("case_"):]: case for name, case in globals().items() if name.startswith("case_")}


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("case", choices=sorted(CASES))
    for program in PROGRAMS:
        parser.add_argument("--" + program, required=True)
    options = parser.parse_args()
    programs = {p: getattr(options, p) for p in PROGRAMS}
    # The report asks tesselfit, built beside tessel, to describe each sample's model.
    programs["tesselfit"] = os.path.join(os.path.dirname(programs["tessel"]), "tesselfit")
    for tool, package in (("snakemake", "snakemake"), ("faketime", "faketime"), ("tabix", "tabix"),
                          ("samtools", "samtools")):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (Debian package {package})")
            return SKIPPED
    for name, path in programs.items():
        if not (path and os.access(path, os.X_OK)):
            print(f"skipped: {name} is not built ({path!r})")
            return SKIPPED
    with tempfile.TemporaryDirectory(prefix="tessel-workflow-") as folder:
        try:
            CASES[options.case](folder, programs)
        except Failure as failure:
            print(f"FAILED {options.case}: {failure}")
            return 1
        except Skipped as skipped:
            print(f"skipped: {skipped}")
            return SKIPPED
    print(f"passed {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

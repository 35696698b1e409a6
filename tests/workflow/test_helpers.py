#!/usr/bin/env python3
"""Tests of the workflow's helper modules without a workflow run: the
configurations the workflow takes, with the tesselbin command each sample
gets, and a table of those it refuses before any job runs (the schema's and
the checks between keys); configuration files with a key given twice; the
merge and report steps on small files. (The bedGraph and chromosome list
rules are tesselbin's, tested in tests/binning/ on the built program and in
test_workflow.py through the workflow.)

Exit status 77 (skipped) where snakemake's Python modules, which the
configuration module uses, are not installed."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(SOURCE, "workflow", "scripts")
SKIPPED = 77


def snakemake_interpreter():
    """The Python that runs snakemake, from its program's first line."""
    program = shutil.which("snakemake")
    if not program:
        return None
    with open(program, "rb") as data:
        first = data.readline().decode(errors="replace")
    return first[2:].strip() if first.startswith("#!/") and " " not in first[2:].strip() else None


try:
    import snakemake  # noqa: F401
except ImportError:
    # Another Python than snakemake's found first (a virtual environment, pyenv):
    # the tests run under snakemake's own.
    python = snakemake_interpreter()
    if python and os.path.realpath(python) != os.path.realpath(sys.executable):
        os.execv(python, [python, os.path.abspath(__file__), *sys.argv[1:]])
    print(f"skipped: snakemake's Python modules cannot be imported by {sys.executable} (Debian package snakemake)")
    sys.exit(SKIPPED)

# The workflow asks tesselfit to describe each sample's model (ctest names the
# built one).
TESSELFIT = os.environ.get("TESSELFIT") or os.path.join(SOURCE, "build", "tesselfit")
if not os.access(TESSELFIT, os.X_OK):
    print(f"skipped: tesselfit is not built ({TESSELFIT})")
    sys.exit(SKIPPED)

sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
import batching  # noqa: E402
import stamps  # noqa: E402
import merge  # noqa: E402
import report  # noqa: E402
from binning_outputs import chromosome_lengths  # noqa: E402
from commandlines import clock_command, program_options, tesselbin_arguments  # noqa: E402
from configuration import Refusal, refuse_duplicate_keys, settings_of  # noqa: E402

# chrS: 7950 bp, bins 0 to 39 of 200 bp, the last one partial; chrT: bins 0 to 4.
SIZES = "chrS\t7950\nchrT\t1000\n"

class Folder(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="tessel-helpers-")
        self.folder = self.scratch.name
        self.sizes = self.write("genome.sizes", SIZES)

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, content, packed=False):
        path = os.path.join(self.folder, name)
        data = content.encode() if isinstance(content, str) else content
        with open(path, "wb") as out:
            out.write(gzip.compress(data) if packed else data)
        return path


# A SAM file (plain text, which the workflow tells from its header) of two chromosomes.
SAM = "@HD\tVN:1.6\n@SQ\tSN:chrS\tLN:7950\n@SQ\tSN:chrT\tLN:1000\nr\t0\tchrS\t1\t60\t10M\t*\t0\t0\t*\t*\n"


class Configuration(Folder):
    def setUp(self):
        super().setUp()
        self.bedgraph = self.write("s.bedgraph", "chrS\t0\t200\t1\n")
        self.sam = self.write("reads.sam", SAM)
        self.bam = self.write("reads.bam.gz", SAM, packed=True)  # a compressed SAM
        self.cram = self.write("reads.cram", b"CRAM\3\0" + bytes(20))
        self.bed = self.write("reads.bed", "track name=reads\nchrS\t100\t150\tr1\t60\t+\nchrS\t300\t350\tr2\t60\t-\n")
        self.params = self.write("tessel.params", "279\n50\n10\n2000\n0\n1\n")

    def settings(self, **changes):
        config = {"bin_size": 200, "sizes": self.sizes,
                  "samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params}},
                  "programs": {**{name: sys.executable
                                  for name in ("tessel", "tesselminus", "tesselregions", "tesselbin")},
                               "tesselfit": TESSELFIT}}
        config.update(changes)
        return settings_of(config, repository="/repo", source="my.yaml")

    def test_alignment_samples_and_their_tesselbin_commands(self):
        pair = {"treatment": self.sam, "control": self.bam, "model": "difference", "parameters": self.params}
        settings = self.settings(
            sizes=None, fragment_length="auto", min_mapq=10, keep_duplicates="true",
            samples={"one": {"bam": self.sam, "model": "count", "parameters": self.params, "chromosomes": ["chrT"]},
                     "two": {**pair, "scale_control": 1, "fragment_length": 0},
                     "paired": {"bam": self.sam, "model": "count", "parameters": self.params, "paired": True,
                                "fragment_length": 0},
                     "graph": {"bedgraph": self.bedgraph, "parameters": self.params, "sizes": self.sizes}})
        one, two, paired, graph = (settings.samples[n] for n in ("one", "two", "paired", "graph"))
        # Without a sizes file, the chromosomes of the header, the first input's.
        self.assertEqual((one.program, one.kind, one.chromosomes, one.sizes, one.source),
                         ("tessel", "alignments", ["chrT"], "", self.sam))
        self.assertEqual(tesselbin_arguments(one),
                         ["--bin-size", "200", "--chromosomes", "chrT", "--fragment-length", "auto",
                          "--min-mapq", "10", "--keep-duplicates", "--", self.sam])
        self.assertEqual((two.program, two.kind), ("tesselminus", "alignments"))
        self.assertEqual(tesselbin_arguments(two),
                         ["--bin-size", "200", "--min-mapq", "10", "--keep-duplicates",
                          "--scale-control", "1.0", "--", self.sam, self.bam])
        self.assertEqual(tesselbin_arguments(paired),
                         ["--bin-size", "200", "--min-mapq", "10", "--keep-duplicates", "--paired",
                          "--", self.sam])
        self.assertEqual(tesselbin_arguments(graph),
                         ["--bin-size", "200", "--bedgraph", "--sizes", self.sizes, "--", self.bedgraph])

    def test_top_level_defaults_apply_where_they_can(self):
        # README's top level (fragment_length: auto) over paired samples, BED
        # reads and bedGraphs: each sample takes what applies to its input, and
        # its binning log notes what does not; BED reads take the filters of BED.
        black = self.write("black.bed", "chrS\t0\t100\n")
        top = {"fragment_length": "auto", "min_mapq": 10, "exclude": black}
        pair = {"treatment": self.bed, "control": self.write("c.bed", "chrS\t10\t60\n")}
        cases = [
            ("single reads", {}, {"bam": self.sam},
             ["--sizes", self.sizes, "--fragment-length", "auto", "--min-mapq", "10", "--exclude", black, "--", self.sam],
             []),
            ("paired reads", {}, {"bam": self.sam, "paired": True},
             ["--sizes", self.sizes, "--min-mapq", "10", "--paired", "--exclude", black, "--", self.sam],
             ["fragment_length: auto of the top level does not apply: paired reads take each fragment from its pair"]),
            ("single reads beside a paired top level", {"paired": True}, {"bam": self.sam, "fragment_length": 150},
             ["--sizes", self.sizes, "--fragment-length", "150", "--min-mapq", "10", "--exclude", black, "--", self.sam],
             ["paired: true of the top level does not apply: the sample's fragment_length: 150 counts single reads"]),
            ("BED reads", {}, {"reads": self.bed},
             ["--bed", "--sizes", self.sizes, "--fragment-length", "auto", "--exclude", black, "--", self.bed],
             ["min_mapq: 10 of the top level does not apply to a BED of reads"]),
            ("BED reads with a control", {"keep_duplicates": True},
             {**pair, "scale_control": 2, "exclude": self.write("own.bed", "chrS\t0\t10\n"), "fragment_length": 0},
             ["--bed", "--sizes", self.sizes, "--control-counts", "--exclude", os.path.join(self.folder, "own.bed"),
              "--", *pair.values()],
             ["min_mapq: 10 of the top level does not apply to a BED of reads",
              "keep_duplicates: true of the top level does not apply to a BED of reads"]),
            ("a bedGraph", {}, {"bedgraph": self.bedgraph, "parameters": self.params},
             ["--bedgraph", "--sizes", self.sizes, "--", self.bedgraph],
             [f"{key}: {value} of the top level does not apply to a bedGraph"
              for key, value in (("fragment_length", "auto"), ("min_mapq", 10), ("exclude", black))]),
        ]
        for what, more, entry, arguments, notes in cases:
            with self.subTest(what):
                sample = self.settings(**top, **more, samples={"s": entry},
                                       programs={name: sys.executable for name in
                                                 ("tessel", "tesseldomain", "tesselfit", "tesselregions", "tesselbin")}
                                       ).samples["s"]
                self.assertEqual(tesselbin_arguments(sample), ["--bin-size", "200", *arguments])
                self.assertEqual(list(sample.notes), notes)
        # BED reads run the domain model by default, and get the read tracks' inputs.
        sample = self.settings(samples={"s": {"reads": self.bed}}, programs={
            name: sys.executable for name in ("tesseldomain", "tesselfit", "tesselregions", "tesselbin")}).samples["s"]
        self.assertEqual((sample.kind, sample.model, sample.parameters, sample.mode, sample.of_reads),
                         ("bed", "domain", "fit", "posterior", True))

    def test_exclude_goes_to_alignment_samples(self):
        black = self.write("black.bed", "chrS\t0\t100\n")
        own = self.write("own.bed.gz", "chrS\t0\t100\n", packed=True)
        settings = self.settings(sizes=None, exclude=black, samples={
            "reads": {"bam": self.sam, "model": "count", "parameters": self.params},
            "own": {"bam": self.sam, "model": "count", "parameters": self.params, "exclude": own},
            "graph": {"bedgraph": self.bedgraph, "parameters": self.params, "sizes": self.sizes}})
        self.assertEqual(tesselbin_arguments(settings.samples["reads"]),
                         ["--bin-size", "200", "--exclude", black, "--", self.sam])
        self.assertEqual(settings.samples["own"].exclude, own)
        # The top level's exclude is a default of the alignment samples only.
        self.assertEqual((settings.samples["graph"].exclude, tesselbin_arguments(settings.samples["graph"])),
                         ("", ["--bin-size", "200", "--bedgraph", "--sizes", self.sizes, "--", self.bedgraph]))

    def test_pair_of_alignments_needs_pybigwig(self):
        # The report reads a treatment/control alignment sample's reads in regions
        # from its signal bigWig: without pyBigWig, refused before any job runs.
        pair = {"treatment": self.sam, "control": self.bam, "model": "difference", "parameters": self.params}
        hidden = sys.modules.get("pyBigWig")
        sys.modules["pyBigWig"] = None  # import then fails as where it is not installed
        try:
            with self.assertRaises(Refusal) as refused:
                self.settings(sizes=None, samples={"two": pair})
            self.settings(sizes=None, samples={"one": {"bam": self.sam, "model": "count", "parameters": self.params}})
        finally:
            if hidden is None:
                del sys.modules["pyBigWig"]
            else:
                sys.modules["pyBigWig"] = hidden
        self.assertEqual(str(refused.exception),
                         f"config: sample two: its reads in regions are read from its signal bigWig with pyBigWig, "
                         f"which {sys.executable} cannot import (Debian package python3-pybigwig)")

    def test_alignment_samples_run_the_domain_model_by_default(self):
        settings = self.settings(sizes=None, samples={
            "alone": {"bam": self.sam},
            "pair": {"treatment": self.sam, "control": self.bam, "mode": "sampled"},
            "count": {"bam": self.sam, "model": "count", "parameters": self.params}}, seed=3,
            programs={name: sys.executable for name in ("tessel", "tesseldomain", "tesselfit", "tesselregions", "tesselbin")})
        alone, pair, count = (settings.samples[n] for n in ("alone", "pair", "count"))
        self.assertEqual((alone.program, alone.model, alone.parameters, alone.mode, program_options(alone)),
                         ("tesseldomain", "domain", "fit", "posterior", ["--posterior", "--region-probability", "holds"]))
        self.assertEqual(tesselbin_arguments(alone), ["--bin-size", "200", "--", self.sam])
        # A control's counts beside the treatment's; a sample's own mode holds.
        self.assertEqual((pair.program, pair.mode, program_options(pair)),
                         ("tesseldomain", "sampled", ["--seed", "3", "--region-probability", "holds"]))
        self.assertEqual(tesselbin_arguments(pair), ["--bin-size", "200", "--control-counts", "--", self.sam, self.bam])
        self.assertEqual((count.program, count.mode), ("tessel", "sampled"))

    def test_command_line_values_read_as_yaml_reads_them(self):
        # snakemake --config compress=false frozen_time= gives 'false' and None.
        self.assertFalse(self.settings(compress="false", frozen_time=None).compress)
        self.assertEqual(clock_command(self.settings(frozen_time="").frozen_time), [])
        sample = self.settings(sizes=None, keep_duplicates="false", paired="no", scale_control=None,
                               samples={"s": {"bam": self.sam, "model": "count", "parameters": self.params}}).samples["s"]
        self.assertEqual(tesselbin_arguments(sample), ["--bin-size", "200", "--", self.sam])

    def test_a_sample_and_its_chromosomes(self):
        settings = self.settings(chromosomes=["chrT"], frozen_time="2026-01-01 00:00:00")
        sample = settings.samples["s"]
        # The chromosomes chosen go to tesselbin, which lists them with their lengths.
        self.assertEqual((sample.program, sample.chromosomes, sample.source), ("tessel", ["chrT"], self.sizes))
        self.assertEqual(tesselbin_arguments(sample), ["--bin-size", "200", "--bedgraph", "--sizes", self.sizes,
                                                       "--chromosomes", "chrT", "--", self.bedgraph])
        # tesselminus is not needed by these samples: its default path is not checked.
        self.assertEqual(settings.programs["tesselminus"], sys.executable)
        self.assertEqual(clock_command(settings.frozen_time), ["env", "TZ=UTC", "faketime", "-f", "2026-01-01 00:00:00"])
        self.assertEqual(clock_command(self.settings().frozen_time), [])

    def test_mode_and_seed_become_program_options(self):
        self.assertEqual(program_options(self.settings().samples["s"]), [])
        self.assertEqual(program_options(self.settings(seed=42).samples["s"]), ["--seed", "42"])
        self.assertEqual(program_options(self.settings(mode="posterior", seed=7).samples["s"]), ["--posterior"])
        per_sample = self.settings(samples={"s": {"bedgraph": self.bedgraph, "parameters": self.params, "mode": "posterior"}})
        self.assertEqual(program_options(per_sample.samples["s"]), ["--posterior"])
        self.assertEqual(program_options(self.settings(seed=4294967295).samples["s"]), ["--seed", "4294967295"])
        # An empty frozen_time is no frozen clock, so a seed goes with it.
        self.assertEqual(program_options(self.settings(seed=3, frozen_time="").samples["s"]), ["--seed", "3"])

    def test_refusals(self):
        pair = {"treatment": "t", "control": "c", "parameters": self.params}
        cases = [
            ({"bin_sizes": 3}, "config: unknown key bin_sizes"),
            # Conditions and contrasts (the workflow's own cases run them).
            ({"contrasts": {"c": ["a", "b"]}}, "config: contrasts: c: no sample says condition: a "
                                               "(the samples' conditions: none)"),
            ({"contrasts": {"c": "a,b"}}, "config: contrasts: c must be two condition names, [first, second], got 'a,b'"),
            ({"contrasts": {"c d": ["a", "b"]}},
             "my.yaml: contrast name 'c d' must be a name of letters, digits, '_', '.' or '-'"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params, "spikein": 5}}},
             "config: sample s: condition (the condition whose replicate spikein: scales) is missing"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params, "condition": "a"}}},
             "config: sample s: condition: takes a sample of reads (bam:, reads:, or treatment: and control: of reads)"),
            ({"bin_size": 0}, "config: bin_size must be a positive integer below 2^31, got 0"),
            ({"bin_size": "200"}, "config: bin_size must be a positive integer below 2^31, got '200'"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params, "bin_size": 2**31}}},
             "config: sample s: bin_size must be a positive integer below 2^31, got 2147483648"),
            ({"bin_size": None}, "config: sample s: bin_size: is missing: give it at the top level or in the sample"),
            ({"samples": {}}, "config: samples is empty: give one entry per sample"),
            ({"samples": None}, "config: samples (one entry per sample, by name) is missing"),
            ({"samples": {"s": None}}, "config: sample s must be the keys bam, reads, bedgraph or coverage (or treatment and control)"),
            # The input keys: which are wrong, and what to give instead.
            ({"samples": {"s": {"bedgraph": "b", **pair}}},
             "config: sample s: bedgraph: and treatment: and control: are given together: give one of bam: "
             "(alignments), reads: (BED reads), bedgraph: or coverage: (a coverage track), or treatment: and control:"),
            ({"samples": {"s": {"bam": "b", "bedgraph": "b", "parameters": self.params}}},
             "config: sample s: bam: and bedgraph: are given together: give one of bam:"),
            ({"samples": {"s": {"treatment": "t", "parameters": self.params}}},
             "config: sample s: treatment: has no control: beside it; use bam: for a treatment without a control "
             "(reads: for BED reads, bedgraph: for a bedGraph)"),
            ({"samples": {"s": {"control": "c", "parameters": self.params}}},
             "config: sample s: control: has no treatment: beside it: give the treatment as treatment:"),
            ({"samples": {"s": {"parameters": self.params}}},
             "config: sample s: no input: give bam: (alignments), reads: (BED reads), bedgraph: or coverage: (a coverage "
             "track), or treatment: and control:"),
            ({"samples": {"s": {"bedgraph": self.bedgraph}}},
             "config: sample s: parameters: is missing: model count needs the program's parameter file, or fit"),
            ({"samples": {"s": {"bam": self.sam, "model": "count"}}},
             "config: sample s: parameters: is missing: model count needs the program's parameter file, or fit"),
            ({"samples": {"s": {"bam": self.sam, "model": "difference", "parameters": self.params}}},
             "config: sample s: model: difference takes treatment: and control:; give model: count for one input"),
            ({"samples": {"s": {"treatment": self.sam, "control": self.bam, "model": "count", "parameters": self.params}}},
             "config: sample s: model: count takes one input (bam:, reads: or bedgraph:); give model: difference"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "model": "domain", "parameters": "fit"}}},
             "config: sample s: model: domain takes reads (alignment files or BED reads), not bedGraphs: give model: count"),
            # A domain sample's parameter file, as tesselfit describe reads it.
            ({"samples": {"s": {"bam": self.sam, "parameters": self.bedgraph}}},
             f"config: sample s: parameters: {self.bedgraph}: not a domain parameter file (tesselfit domain writes "
             f"one); give model: count for a parameter file of tessel"),
            ({"samples": {"s": {"bam": self.sam, "parameters": self.write("d.params", "model\tdomain\nbin_size\t200\n")}}},
             f"config: sample s: parameters: {os.path.join(self.folder, 'd.params')}: no value for background"),
            # A parameter file that is not there, by a relative name: where it was looked for.
            ({"samples": {"s": {"bam": self.sam, "parameters": "fitted"}}},
             f"config: sample s: parameters: fitted is neither fit nor a readable file in {os.getcwd()}, where "
             f"snakemake runs: give fit, or a parameter file's path"),
            ({"samples": {"s": {"bam": self.sam, "parameters": self.folder}}},
             f"config: sample s: parameters: {self.folder} is neither fit nor a readable file (a folder): give fit"),
            ({"samples": {"s": {"bam": self.sam, "model": "peaks"}}},
             "config: sample s: model must be domain, count or difference, got 'peaks'"),
            ({"samples": {"s": {"bedgraf": "b", **pair}}}, "config: sample s: unknown key bedgraf: did you mean bedgraph?"),
            ({"samples": {"s": {"bed": "b"}}}, "config: sample s: unknown key bed: a BED of reads is given as reads (known: bam,"),
            ({"samples": {"a/b": pair}}, "my.yaml: sample name 'a/b' cannot be used as a file name"),
            ({"samples": {"..": pair}}, "my.yaml: sample name '..' cannot be used as a file name"),
            ({"samples": {"-s": pair}}, "my.yaml: sample name '-s' must not start with '-' or hold '{', '}' or white space"),
            ({"samples": {"s{1}": pair}}, "my.yaml: sample name 's{1}' must not start with '-'"),
            ({"samples": {"s 1": pair}}, "my.yaml: sample name 's 1' must not start with '-'"),
            # A file under the key of another kind: the key that takes it.
            ({"samples": {"s": {"bam": self.bedgraph, "parameters": self.params}}},
             f"config: sample s: bam: {self.bedgraph} is a bedGraph, not an alignment file (BAM, CRAM or SAM): "
             f"give it as bedgraph:"),
            ({"samples": {"s": {"bam": self.bed, "parameters": self.params}}},
             f"config: sample s: bam: {self.bed} is a BED of reads, not an alignment file (BAM, CRAM or SAM): "
             f"give it as reads:"),
            ({"samples": {"s": {"bedgraph": self.sam, "parameters": self.params}}},
             f"config: sample s: bedgraph: {self.sam} is a SAM file, not a bedGraph: give it as bam:"),
            ({"samples": {"s": {"bedgraph": self.bed, "parameters": self.params}}},
             f"config: sample s: bedgraph: {self.bed} is a BED of reads, not a bedGraph: give it as reads:"),
            ({"samples": {"s": {"reads": self.bedgraph}}},
             f"config: sample s: reads: {self.bedgraph} is a bedGraph, not a BED of reads: give it as bedgraph:"),
            ({"samples": {"s": {"reads": self.bam}}},
             f"config: sample s: reads: {self.bam} is a SAM file, not a BED of reads: give it as bam:"),
            ({"samples": {"s": {"treatment": self.sam, "control": self.bedgraph, "parameters": self.params}}},
             f"config: sample s: treatment: {self.sam} is a SAM file and control: {self.bedgraph} is a bedGraph: "
             f"give a treatment and a control of one kind"),
            ({"samples": {"s": {"treatment": self.bed, "control": self.bedgraph, "parameters": self.params}}},
             f"config: sample s: treatment: {self.bed} is a BED of reads and control: {self.bedgraph} is a bedGraph"),
            ({"samples": {"s": {"bam": os.path.join(self.folder, "none.bam"), "parameters": self.params}}},
             f"config: sample s: bam: {os.path.join(self.folder, 'none.bam')} does not exist"),
            ({"samples": {"s": {"bam": "none.bam", "parameters": self.params}}},
             f"config: sample s: bam: none.bam does not exist in {os.getcwd()}, where snakemake runs"),
            ({"samples": {"s": {"bam": self.folder, "parameters": self.params}}},
             f"config: sample s: bam: {self.folder} is a folder, not a file"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params, "min_mapq": 5}}},
             "config: sample s: min_mapq: applies to reads (bam:, reads:, or treatment: and control: of reads), "
             "not to bedGraphs: leave it out"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params, "exclude": "b.bed"}}},
             "config: sample s: exclude: applies to reads"),
            # A pair told one of bedGraphs by the files' content, which the schema does not read.
            ({"samples": {"s": {"treatment": self.bedgraph, "control": self.write("c.bedgraph", "chrS\t0\t200\t1\n"),
                                "parameters": self.params, "fragment_length": 150}}},
             "config: sample s: fragment_length: applies to reads (bam:, reads:, or treatment: and control: of reads)"),
            # BED reads have no mapping quality, duplicate flag, pairs or reference; a
            # pair told one of BED reads by the content.
            ({"samples": {"s": {"reads": self.bed, "min_mapq": 10}}},
             "config: sample s: min_mapq: applies to alignment files (BAM, CRAM, SAM), not to BED reads: leave it out"),
            ({"samples": {"s": {"treatment": self.bed, "control": self.write("c.bed", "chrS\t10\t60\n"), "paired": True}}},
             "config: sample s: paired: applies to alignment files (BAM, CRAM, SAM), not to BED reads: leave it out"),
            ({"exclude": 3}, "config: exclude must be a file path, got 3"),
            ({"sizes": None, "samples": {"s": {"bedgraph": self.bedgraph, "parameters": self.params}}},
             "config: sample s: sizes: is missing: a bedGraph names no chromosome lengths; give the chromosome sizes file"),
            ({"sizes": None, "samples": {"s": {"reads": self.bed}}},
             "config: sample s: sizes: is missing: a BED of reads names no chromosome lengths"),
            # A sample's own keys that cannot go together (a top level's give way).
            ({"samples": {"s": {"bam": self.sam, "model": "count", "parameters": self.params, "paired": True, "fragment_length": 200}}},
             "config: sample s: fragment_length: applies to single reads, and paired: true takes each fragment from "
             "its pair: leave one of them out"),
            ({"fragment_length": "long", "samples": {"s": {"bam": self.sam, "model": "count", "parameters": self.params}}},
             "config: fragment_length must be auto or a whole number from 0 to 1000000, got 'long'"),
            ({"min_mapq": 256, "samples": {"s": {"bam": self.sam, "model": "count", "parameters": self.params}}},
             "config: min_mapq must be a whole number from 0 to 255, got 256"),
            ({"paired": "sometimes", "samples": {"s": {"bam": self.sam, "model": "count", "parameters": self.params}}},
             "config: paired must be true or false, got 'sometimes'"),
            ({"scale_control": -1, "samples": {"s": {"bam": self.sam, "model": "count", "parameters": self.params}}},
             "config: scale_control must be a number of 0 or more"),
            ({"chromosomes": ["chrS", "chr1,chr2"]},
             "config: chromosomes[1] must be a chromosome name without a comma, got 'chr1,chr2'"),
            ({"chromosomes": "chrS"}, "config: chromosomes must be a list of chromosome names, got 'chrS'"),
            ({"frozen_time": "@2026-01-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"frozen_time": "2026-13-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"frozen_time": "2026-02-30 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"mode": "exact"}, "config: mode must be sampled or posterior, got 'exact'"),
            ({"seed": -1}, "config: seed must be an integer from 0 to 4294967295, got -1"),
            ({"seed": 2**32}, "config: seed must be an integer from 0 to 4294967295, got 4294967296"),
            ({"seed": "42"}, "config: seed must be an integer from 0 to 4294967295, got '42'"),
            ({"seed": 1, "frozen_time": "2026-01-01 00:00:00"}, "config: give either seed or frozen_time, not both"),
            ({"compress": "maybe"}, "config: compress must be auto, true or false, got 'maybe'"),
            ({"compress": 1}, "config: compress must be auto, true or false, got 1"),
            ({"programs": {"tesel": "x"}},
             "config: programs: unknown key tesel: did you mean tessel? (known: tessel, tesselbin, tesselcontrast, tesseldomain, "
             "tesselfit, tesselminus, tesselregions)"),
            ({"programs": {"tessel": ""}}, "config: programs: tessel must be a file path, got ''"),
            ({"programs": {"tessel": sys.executable}},
             "config: programs: tesselregions: /repo/build/tesselregions is not an executable file"),
            ({"programs": {"tessel": sys.executable, "tesselregions": sys.executable}},
             "config: programs: tesselbin: /repo/build/tesselbin is not an executable file"),
            ({"programs": {"tessel": SCRIPTS, "tesselregions": sys.executable, "tesselbin": sys.executable}},
             f"config: programs: tessel: {SCRIPTS} is not an executable file"),
        ]
        for changes, message in cases:
            with self.subTest(changes):
                with self.assertRaises(Refusal) as refused:
                    self.settings(**changes)
                self.assertTrue(str(refused.exception).startswith(message), str(refused.exception))



class DuplicateKeys(Folder):
    """A key given twice in a configuration file is refused with its line and
    the first one's, at any level; YAML and JSON readers keep the last silently."""

    def test_keys_given_twice(self):
        sample = "    bedgraph: a.bedgraph\n    parameters: tessel.params\n"
        cases = [
            ("given.yaml", "bin_size: 200\nsamples:\n  one:\n" + sample + "  one:\n" + sample,
             " line 6: sample one is given twice (first at line 3)"),
            ("given.yaml", "bin_size: 200\nsamples: {one: {bedgraph: a, parameters: p}}\nbin_size: 100\n",
             " line 3: key bin_size is given twice (first at line 1)"),
            ("given.yaml", "samples:\n  one:\n" + sample + "    bin_size: 1\n    bin_size: 2\n",
             " line 6: key bin_size of samples: one is given twice (first at line 5)"),
            ("given.yaml", "programs: {tessel: a, tessel: b}\n", " line 1: key tessel of programs is given twice"),
            ("given.json", '{"samples": {"one": {"bedgraph": "a", "parameters": self.params},\n  "one": {"bam": "b"}}}',
             " line 2: sample one is given twice (first at line 1)"),
        ]
        for name, content, message in cases:
            with self.subTest(content):
                path = self.write(name, content)
                with self.assertRaises(Refusal) as refused:
                    refuse_duplicate_keys(path)
                self.assertEqual(str(refused.exception)[:len(path + message)], path + message)

    def test_keys_given_once(self):
        # The same name at different places, in lists too, is no duplicate.
        path = self.write("given.yaml", "chromosomes: [chr1, chr2]\nsamples:\n  one: {bin_size: 1}\n"
                                        "  two: {bin_size: 1, chromosomes: [chr1]}\n")
        refuse_duplicate_keys(path)
        refuse_duplicate_keys(os.path.join(SOURCE, "workflow", "config.yaml"))


class Stamps(Folder):
    def test_a_large_file_stamped_by_its_size_and_samples(self):
        # Beyond the whole-file limit: the size, the start, the end and the
        # spread blocks, here with about a block unread between two of them.
        size = 2 * stamps.EDGE + 2 * stamps.BLOCKS * stamps.BLOCK
        original = bytes(range(256)) * (size // 256)

        def changed_at(offset):
            return original[:offset] + bytes([original[offset] ^ 1]) + original[offset + 1:]
        cases = [
            ("the first byte", changed_at(0), True),
            ("the last byte", changed_at(size - 1), True),
            ("a byte of a spread block", changed_at(stamps.sampled_spans(size)[5][0]), True),
            ("one byte more", original + b"\0", True),
            ("the same bytes", original, False),
            ("a byte between two spread blocks", changed_at(stamps.EDGE + stamps.BLOCK + stamps.BLOCK // 2), False),
        ]
        with unittest.mock.patch.object(stamps, "WHOLE_LIMIT", size - 1):
            before = stamps.content_stamp(self.write("large", original))
            self.assertIn(f"size {size} sha256 of {2 * stamps.EDGE + stamps.BLOCKS * stamps.BLOCK} sampled bytes ",
                          before)
            for what, content, changed in cases:
                with self.subTest(what):
                    self.assertEqual(stamps.content_stamp(self.write("large", content)) != before, changed)

    def test_a_stamp_rewritten_only_when_its_content_changed(self):
        # Its time says when the content last changed.
        stamp = os.path.join(self.folder, "stamps", "bam.stamp")
        self.assertTrue(stamps.refresh(stamp, "size 1\n"))
        os.utime(stamp, (1, 1))
        self.assertFalse(stamps.refresh(stamp, "size 1\n"))
        self.assertEqual(os.stat(stamp).st_mtime, 1)
        self.assertTrue(stamps.refresh(stamp, "size 2\n"))
        with open(stamp) as data:
            self.assertEqual(data.read(), "size 2\n")
        self.assertEqual(os.listdir(os.path.dirname(stamp)), ["bam.stamp"])


class Batching(unittest.TestCase):
    def test_batches_in_byte_order_of_about_the_same_bins(self):
        cases = [
            # As many chromosomes as batches, or fewer: a job each.
            ({"a": 1, "b": 1}, 2, None),
            ({"a": 5}, 64, None),
            # Byte order (upper case before lower, "c10" before "c2"), closed at total / count bins.
            ({"c2": 1, "c10": 1, "B": 1, "a": 1, "c1": 1, "_x": 1}, 3, [["B", "_x"], ["a", "c1"], ["c10", "c2"]]),
            # A large chromosome closes its batch alone; the rest share what is left.
            ({"a": 100, "b": 1, "c": 1, "d": 1}, 2, [["a"], ["b", "c", "d"]]),
            # Fewer batches than asked where early ones fill up, never more.
            ({"a": 1, "b": 1, "c": 8, "d": 1, "e": 1}, 4, [["a", "b", "c"], ["d", "e"]]),
            ({f"s{k:02d}": 3 for k in range(10)}, 3, [[f"s{k:02d}" for k in range(n, min(n + 4, 10))] for n in (0, 4, 8)]),
        ]
        for bins, count, expected in cases:
            with self.subTest(bins=bins, count=count):
                self.assertEqual(batching.batches_of(bins, count), expected)

    def test_chromosome_list_and_bins(self):
        with tempfile.TemporaryDirectory(prefix="tessel-helpers-") as folder:
            path = os.path.join(folder, "chrom.sizes")
            with open(path, "w") as out:
                out.write("chrS\t7950\nchrT\t1000\nchrA\t200\n")
            lengths = chromosome_lengths(path)
        self.assertEqual(list(lengths.items()), [("chrS", 7950), ("chrT", 1000), ("chrA", 200)])
        self.assertEqual(batching.bins_of(lengths, 200), {"chrS": 40, "chrT": 5, "chrA": 1})


class Merge(Folder):
    LENGTHS = {"chrS": 7950, "chrT": 1000}

    def test_ends_clipped_and_regions_named_over_the_genome(self):
        first = self.write("chrS.bed", "chrS\t0\t400\tfg1\t1000\t.\nchrS\t7800\t8000\tfg2\t500\t.\n")
        second = self.write("chrT.bed", "chrT\t800\t1200\tfg1\t200\t.\n")
        target = os.path.join(self.folder, "merged.bed")
        merge.merge([first, second], self.LENGTHS, True, target)
        with open(target) as data:
            self.assertEqual(data.read(), "chrS\t0\t400\tfg1\t1000\t.\nchrS\t7800\t7950\tfg2\t500\t.\n"
                                          "chrT\t800\t1000\tfg3\t200\t.\n")
        # A bedGraph keeps its fields but the clipped end.
        graph = self.write("chrT.bedgraph", "chrT\t0\t200\t0.5\nchrT\t800\t1200\t0.25\n")
        merge.merge([graph], self.LENGTHS, False, target)
        with open(target) as data:
            self.assertEqual(data.read(), "chrT\t0\t200\t0.5\nchrT\t800\t1000\t0.25\n")

    def test_broadpeak_q_values_made_over_the_genome(self):
        # Per chromosome each region was its own file's most probable; over the
        # genome the mean 1 - P of those at least as probable: 1e-6, (1e-6 + 1e-3) / 2,
        # and the unweighed region (-1) left as it is.
        first = self.write("chrS.broadPeak", "chrS\t0\t400\tfg1\t60\t.\t5\t6\t6\n"
                                             "chrS\t800\t1000\tfg2\t850\t.\t3\t-1\t-1\n")
        second = self.write("chrT.broadPeak", "chrT\t0\t200\tfg1\t30\t.\t2\t3\t3\n")
        target = os.path.join(self.folder, "merged.broadPeak")
        merge.merge([first, second], self.LENGTHS, True, target, genome_wide_q=True)
        with open(target) as data:
            self.assertEqual(data.read(), "chrS\t0\t400\tfg1\t60\t.\t5\t6\t6\n"
                                          "chrS\t800\t1000\tfg2\t850\t.\t3\t-1\t-1\n"
                                          "chrT\t0\t200\tfg3\t30\t.\t2\t3\t3.3006\n")

    @unittest.skipUnless(shutil.which("bgzip") and shutil.which("tabix"), "bgzip and tabix (Debian package tabix)")
    def test_compressed_with_its_index(self):
        part = self.write("chrT.bedgraph", "chrT\t0\t200\t0.5\n")
        target = os.path.join(self.folder, "merged.bedgraph.gz")
        merge.merge([part], self.LENGTHS, False, target)
        with open(target, "rb") as data:
            self.assertEqual(gzip.decompress(data.read()), b"chrT\t0\t200\t0.5\n")
        self.assertTrue(os.path.getsize(target + ".tbi") > 0)

    @unittest.skipUnless(shutil.which("bgzip") and shutil.which("tabix"), "bgzip and tabix (Debian package tabix)")
    def test_track_line_first_and_skipped_by_the_index(self):
        # A chromosome whose name starts with 't' is not taken for a track line.
        part = self.write("tig.bed", "tig1\t0\t200\tfg1\t900\t.\n")
        target = os.path.join(self.folder, "merged.bed.gz")
        line = merge.track_line('my "own"', "tessel", "posterior")
        self.assertEqual(line, 'track name="my \'own\'" description="my \'own\': foreground regions of tessel, '
                               'most probable path"\n')
        merge.merge([part], {"tig1": 1000}, True, target, track=line)
        with open(target, "rb") as data:
            self.assertEqual(gzip.decompress(data.read()).decode(), line + "tig1\t0\t200\tfg1\t900\t.\n")
        found = subprocess.run(["tabix", target, "tig1"], capture_output=True, text=True)
        self.assertEqual((found.stdout, found.stderr), ("tig1\t0\t200\tfg1\t900\t.\n", ""))
        self.assertIn(" type=broadPeak ", merge.track_line("s", "tesselminus", "sampled", "broadPeak"))

    def test_refusals_name_file_and_line(self):
        cases = [
            ("chrS\t0\t200\tfg1\nchrQ\t0\t200\tfg2\n", True, " line 2: not a line of a known chromosome: 'chrQ"),
            ("chrS\t0\t200\n", True, " line 1: a region without a name: 'chrS\\t0\\t200'"),
        ]
        for content, named, message in cases:
            with self.subTest(content):
                part = self.write("part.bed", content)
                with self.assertRaises(merge.Refusal) as refused:
                    merge.merge([part], self.LENGTHS, named, os.path.join(self.folder, "merged.bed"))
                self.assertTrue(str(refused.exception).startswith(part + message), str(refused.exception))


class Report(Folder):
    SUMMARY = ("what\tof\tvalue\ninput\ttreatment\tt.bam\ninput\texclude\tblack.bed\nseen\ttreatment\t20\n"
               "kept\ttreatment\t16\ndropped_duplicate\ttreatment\t3\ndropped_excluded\ttreatment\t1\n"
               "bin_size\t.\t200\nrecords\tchrS\t3\n")

    def binning(self, observations):
        folder = os.path.join(self.folder, "observations")
        os.makedirs(folder)
        self.write(os.path.join("observations", "summary.tsv"), self.SUMMARY)
        for chrom, content in observations.items():
            self.write(os.path.join("observations", f"{chrom}.txt"), content)
        return folder

    def test_figures_of_a_sample(self):
        # A byte-order mark in the parameter file is not one of its values.
        parameters = self.write("tessel.params", "\ufeff279\n50\n10\n2000\n0\n1\n# a note\n")
        logs = [self.write("chrS.log", "There are 7 nonzero counts.\nlambda foreground = 5\n"),
                self.write("chrT.log", "There are 3 nonzero counts.\n")]
        results = [self.write("chrS.result", "1\t1\t0.9\t2\n2\t1\t0.8\t1\n3\t0\t0.2\t0\n"),
                   self.write("chrT.result", "4\t1\t0.7\t2\n")]
        regions = [self.write("chrS.bed", "chrS\t200\t600\tfg1\t900\t.\n"),
                   self.write("chrT.bed", "chrT\t800\t1200\tfg1\t700\t.\n")]
        # Of 16 kept reads, those of bins 1 and 2 of chrS (3 + 5) and bin 4 of chrT (2) lie in the regions.
        folder = self.binning({"chrS": "0\t6\n1\t3\n2\t5\n3\t1\n", "chrT": "4\t2\n"})
        row, inputs = report.figures("count", "sampled", "alignments", 200, parameters,
                                     {"chrS": 7950, "chrT": 1000}, logs, results, regions, folder, TESSELFIT)
        # Regions of 400 and 200 bp (the last clipped to chrT's end): 600 of 8950 bp,
        # 4 bins of 200 bp (chrT's region holds 2, one of them past its end).
        model = "background 0.1; foreground 5; enter 0.00358; stay 0.841"
        self.assertEqual(row, ["count", "sampled", model, 10, 4, 4, 2, 600, "300", "6.70391", 16, "62.5"])
        self.assertEqual(inputs, [("treatment", "t.bam", 20, 16, 4)])
        table = os.path.join(self.folder, "s_tessel_mqc.tsv")
        report.write_table(table, "s", row)
        with open(table) as data:
            lines = data.read().splitlines()
        self.assertEqual(lines[-2].split("\t"), ["Sample", *report.COLUMNS])
        self.assertEqual(lines[-1], f"s\tcount\tsampled\t{model}\t10\t4\t4\t2\t600\t300\t6.70391\t16\t62.5")
        # A bedGraph sample has no reads: those cells stay empty.
        row, _ = report.figures("count", "posterior", "bedgraph", 200, parameters,
                                {"chrS": 7950, "chrT": 1000}, logs, results, regions, folder, TESSELFIT)
        self.assertEqual(row[-2:], ["", ""])
        table = os.path.join(self.folder, "s_tessel_inputs_mqc.tsv")
        report.write_inputs_table(table, "s", inputs)
        with open(table) as data:
            lines = data.read().splitlines()
        self.assertEqual(lines[-2:], ["Sample\t" + "\t".join(report.INPUT_COLUMNS), "s treatment\tt.bam\t20\t16\t4"])

    def test_model_values_by_name(self):
        # The values tesselfit describe gives as the programs derive them,
        # whatever the lines say beside their numbers, and the row's short cell
        # of a few of them.
        fitted = ("260.24842216220196 P1 = background rate 0.093279 x 2790\n"
                  "21.208142641873454 P2 = foreground rate 4.98095 x P3\n"
                  "4.25784751835734 P3 = enter probability 0.00152611 x 2790\n"
                  "800 P4 = foreground stretch in positions (stay probability 0.840896)\n0 P5 = unused\n1 P6 = multiplier\n")
        named = [("model", "domain"), ("bin_size", 1000.0), ("background", "control"), ("level_small_window", 1000.0),
                 ("level_large_window", 10000.0), ("level_block", 10000.0), ("level_median_window", 1000000.0),
                 ("level_floor", 0.5), ("size", 19.253912), ("background_scale", 0.84355), ("foreground_scale", 5.2537),
                 ("weak_scale", 4.2631), ("weak_share", 0.218643), ("enter", 0.0008), ("stay", 0.95)]
        domain = "# The domain model\n" + "".join(
            f"{name}\t{int(value) if isinstance(value, float) and value.is_integer() else value}\t# what it is\n"
            for name, value in named)
        derived = [("enrichment", 5.2537 / 0.84355), ("weak enrichment", 4.2631 / 0.84355),
                   ("mean domain length", 1000 / (1 - 0.95))]
        cases = [
            ("count", fitted, 200,
             [("model", "count"), ("background rate", 260.24842216220196 / 2790), ("foreground rate", 21.208142641873454 / 4.25784751835734),
              ("enter probability", 4.25784751835734 / 2790), ("stay probability", 0.5 ** (200 / 800))],
             "background 0.0933; foreground 4.98; enter 0.00153; stay 0.841"),
            # The multiplier truncated (2.9 is 2); a stretch above 800 capped; bins of 100.
            ("count", "2790\n30\n10\n1000\n7\n2.9\n", 100,
             [("model", "count"), ("background rate", 2.0), ("foreground rate", 6.0), ("enter probability", 0.0035842293906810036),
              ("stay probability", 0.9170040432046712)],
             "background 2; foreground 6; enter 0.00358; stay 0.917"),
            # A line without a number, and missing lines, repeat the value before (P1 to P6:
            # 279, 279, 10, 10, 10, 10), as tessel prints them.
            ("count", "  +279e0 x\nnone\n10\n", 200,
             [("model", "count"), ("background rate", 1.0), ("foreground rate", 279.0), ("enter probability", 0.0035842293906810036),
              ("stay probability", 9.5367431640625e-07)],
             "background 1; foreground 279; enter 0.00358; stay 9.54e-07"),
            ("difference", "10\n60000000\n10000000\n2790000000\n0\n2.5\n2000\n", 200,
             [("model", "difference"), ("background rate", 2.5), ("first foreground rate", 15.0), ("second foreground rate", 2.5),
              ("enter probability", 0.0035842293906810036), ("stay probability", 0.8408964152537145)],
             "background 2.5; foreground 15 / 2.5; enter 0.00358; stay 0.841"),
            # The domain model's named values, then its enrichments and mean domain length.
            ("domain", domain, None, named + derived, "enrichment 6.23 (weak 5.05: 21.9 %); size 19.3; domains 20 kb"),
            # A large size without an exponent, at three digits.
            ("domain", domain.replace("19.253912", "34072.6"), None,
             [(name, 34072.6 if name == "size" else value) for name, value in named + derived],
             "enrichment 6.23 (weak 5.05: 21.9 %); size 34100; domains 20 kb"),
        ]
        for model, content, bin_size, values, cell in cases:
            with self.subTest(content):
                found = report.model_values(self.write("p", content), model, bin_size, TESSELFIT)
                self.assertEqual(found, values)
                self.assertEqual(report.shown_values(found, model), cell)
        # A file it refuses, with its line (the program's own for values out of their domain).
        path = os.path.join(self.folder, "p")
        for model, content, message in (
                ("count", "none\n5\n", f"tesselfit: {path}:1: no number"),
                ("count", "279\n50\n0\n2000\n0\n1\n",
                 "tesselfit: Invalid parameter lambdaForeground = inf: must be positive and finite"),
                ("domain", "model\tdomain\nbin_size\t200\n", f"tesselfit: {path}: no value for background"),
                ("domain", "279\n50\n", f"tesselfit: {path}: not a domain parameter file (tesselfit domain writes one)")):
            with self.assertRaises(report.Refusal) as refused:
                report.model_values(self.write("p", content), model, 200, TESSELFIT)
            self.assertEqual(str(refused.exception), message)

    def test_input_rows_one_per_file(self):
        # Every file of a sample under its own role, as several files of one role may come.
        rows = [("input", "treatment:1", "a.bam"), ("input", "treatment:2", "b.bam"), ("input", "control", "c.bam"),
                ("seen", "treatment:1", "10"), ("kept", "treatment:1", "8"), ("dropped_duplicate", "treatment:1", "2"),
                ("seen", "treatment:2", "5"), ("kept", "treatment:2", "5"), ("dropped_low_mapq", "treatment:2", "0"),
                ("seen", "control", "7"), ("kept", "control", "4"), ("dropped_unmapped", "control", "1"),
                ("dropped_low_mapq", "control", "2"), ("records", "chrS", "3")]
        inputs = report.input_rows(rows)
        self.assertEqual(inputs, [("treatment:1", "a.bam", 10, 8, 2), ("treatment:2", "b.bam", 5, 5, 0),
                                  ("control", "c.bam", 7, 4, 3)])
        self.assertEqual(report.kept_treatment_reads(inputs), 13)

    def test_counts_in_regions(self):
        # Bins 2 to 4 and 9 (bins of 10): the bin values there, none of the others.
        observations = self.write("chrS.txt", "0\t1\n2\t2\n4\t4\n5\t8\n9\t16\n12\t32\n")
        self.assertEqual(report.counts_in_regions(observations, [(20, 50), (90, 100)], 10), 22)
        self.assertEqual(report.counts_in_regions(observations, [], 10), 0)
        self.assertEqual(report.counts_in_regions(self.write("empty.txt", ""), [(0, 100)], 10), 0)

    def test_counts_in_regions_found_by_halving(self):
        # A chromosome of 10^5 bins of 200 bp, a line for most of them (a gap
        # of every seventh bin, values up to 6 digits): each region's sum is
        # that of every line whose bin starts in it, wherever the region lies.
        values = {b: (b * 7919) % 999983 for b in range(100000) if b % 7}
        observations = self.write("chrS.txt", "".join(f"{b}\t{v}\n" for b, v in values.items()))
        cases = [[(0, 200)],                                   # the first bin alone
                 [(0, 1400), (1400, 3000)],                    # touching, the first line's bin in the first
                 [(300, 500), (7300, 7401)],                   # starts and ends off the bins' starts
                 [(19999800, 20000000)],                       # the last bin
                 [(20000000, 20004000)],                       # past the last line
                 [(1000, 1000200), (5000000, 5000400), (19000000, 19990000)],
                 [(5 * 200 * k, 5 * 200 * k + 600) for k in range(0, 20000, 97)]]
        for regions in cases:
            with self.subTest(regions[:3]):
                expected = sum(v for b, v in values.items()
                               if any(start <= b * 200 < end for start, end in regions))
                self.assertEqual(report.counts_in_regions(observations, regions, 200), expected)

    def test_a_log_without_its_count_line(self):
        log = self.write("chrS.log", "lambda foreground = 5\n")
        with self.assertRaises(report.Refusal) as refused:
            report.records_read(log)
        self.assertEqual(str(refused.exception), f"{log}: no line 'There are N nonzero counts.'")


if __name__ == "__main__":
    unittest.main()

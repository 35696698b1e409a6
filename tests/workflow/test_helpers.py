#!/usr/bin/env python3
"""Tests of the workflow's helper scripts without snakemake: the configurations
the workflow takes, with the tesselbin command each sample gets, and a table
of those it refuses before any job runs. (The bedGraph rules are tesselbin's,
tested in tests/binning/ on the built program.)"""
import gzip
import os
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(SOURCE, "workflow", "scripts")
sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
from configuration import settings_of, tesselbin_arguments  # noqa: E402
from genomefiles import Refusal  # noqa: E402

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

    def settings(self, **changes):
        params = self.write("tessel.params", "279\n50\n10\n2000\n0\n1\n")
        config = {"bin_size": 200, "sizes": self.sizes,
                  "samples": {"s": {"bedgraph": self.bedgraph, "parameters": params}},
                  "programs": {name: sys.executable
                               for name in ("tessel", "tesselminus", "tesselregions", "tesselbin")}}
        config.update(changes)
        return settings_of(config, repository="/repo", source="my.yaml")

    def test_alignment_samples_and_their_tesselbin_commands(self):
        pair = {"treatment": self.sam, "control": self.bam, "parameters": "p"}
        settings = self.settings(
            sizes=None, fragment_length="auto", min_mapq=10, keep_duplicates="true",
            samples={"one": {"bam": self.sam, "parameters": "p", "chromosomes": ["chrT"]},
                     "two": {**pair, "scale_control": 1, "fragment_length": 0},
                     "paired": {"bam": self.sam, "parameters": "p", "paired": True, "fragment_length": 0},
                     "graph": {"bedgraph": self.bedgraph, "parameters": "p", "sizes": self.sizes}})
        one, two, paired, graph = (settings.samples[n] for n in ("one", "two", "paired", "graph"))
        # Without a sizes file, the chromosomes of the header; merged with tesselbin's chrom.sizes.
        self.assertEqual((one.program, one.kind, one.chromosomes, one.sizes),
                         ("tessel", "alignments", {"chrT": 5}, "results/one/chrom.sizes"))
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

    def test_command_line_values_read_as_yaml_reads_them(self):
        # snakemake --config compress=false frozen_time= gives 'false' and None.
        self.assertFalse(self.settings(compress="false", frozen_time=None).compress)
        self.assertEqual(self.settings(frozen_time="").clock, "")
        sample = self.settings(sizes=None, keep_duplicates="false", paired="no", scale_control=None,
                               samples={"s": {"bam": self.sam, "parameters": "p"}}).samples["s"]
        self.assertEqual(tesselbin_arguments(sample), ["--bin-size", "200", "--", self.sam])

    def test_a_sample_and_its_chromosomes(self):
        settings = self.settings(chromosomes=["chrT"], frozen_time="2026-01-01 00:00:00")
        sample = settings.samples["s"]
        self.assertEqual((sample.program, sample.chromosomes), ("tessel", {"chrT": 5}))
        # tesselminus is not needed by these samples: its default path is not checked.
        self.assertEqual(settings.programs["tesselminus"], sys.executable)
        self.assertEqual(settings.clock, "env TZ=UTC faketime -f '2026-01-01 00:00:00' ")
        self.assertEqual(self.settings().clock, "")

    def test_mode_and_seed_become_program_options(self):
        self.assertEqual(self.settings().samples["s"].options, [])
        self.assertEqual(self.settings(seed=42).samples["s"].options, ["--seed", "42"])
        self.assertEqual(self.settings(mode="posterior", seed=7).samples["s"].options, ["--posterior"])
        per_sample = self.settings(samples={"s": {"bedgraph": self.bedgraph, "parameters": "p", "mode": "posterior"}})
        self.assertEqual(per_sample.samples["s"].options, ["--posterior"])
        self.assertEqual(self.settings(seed=4294967295).samples["s"].options, ["--seed", "4294967295"])
        # An empty frozen_time is no frozen clock, so a seed goes with it.
        self.assertEqual(self.settings(seed=3, frozen_time="").samples["s"].options, ["--seed", "3"])

    def test_refusals(self):
        pair = {"treatment": "t", "control": "c", "parameters": "p"}
        cases = [
            ({"bin_sizes": 3}, "config: unknown key bin_sizes"),
            ({"bin_size": 0}, "config: sample s: bin_size must be a positive integer below 2^31, got 0"),
            ({"bin_size": "200"}, "config: sample s: bin_size must be a positive integer below 2^31, got '200'"),
            ({"samples": {}}, "config: samples is missing or empty"),
            ({"samples": {"s": {"bedgraph": "b", **pair}}},
             "config: sample s: give either bam or bedgraph (for tessel) or treatment and control"),
            ({"samples": {"s": {"bam": "b", "bedgraph": "b", "parameters": "p"}}},
             "config: sample s: give either bam or bedgraph (for tessel) or treatment and control"),
            ({"samples": {"s": {"treatment": "t", "parameters": "p"}}},
             "config: sample s: give either bam or bedgraph (for tessel) or treatment and control"),
            ({"samples": {"s": {"bedgraph": "b"}}}, "config: sample s: parameters (the tessel parameter file) is missing"),
            ({"samples": {"s": {"bedgraf": "b", **pair}}}, "config: sample s: unknown key bedgraf"),
            ({"samples": {"a/b": pair}}, "my.yaml: sample name 'a/b' cannot be used as a file name"),
            ({"samples": {"-s": pair}}, "my.yaml: sample name '-s' must not start with '-' or hold '{', '}' or white space"),
            ({"samples": {"s{1}": pair}}, "my.yaml: sample name 's{1}' must not start with '-'"),
            ({"samples": {"s 1": pair}}, "my.yaml: sample name 's 1' must not start with '-'"),
            ({"samples": {"s": {"bam": self.bedgraph, "parameters": "p"}}},
             f"config: sample s: bam {self.bedgraph} is not an alignment file (BAM, CRAM or SAM)"),
            ({"samples": {"s": {"bedgraph": self.sam, "parameters": "p"}}},
             f"config: sample s: bedgraph {self.sam} is a SAM file: give it as bam"),
            ({"samples": {"s": {"treatment": self.sam, "control": self.bedgraph, "parameters": "p"}}},
             "config: sample s: treatment and control must both be alignment files or both bedGraphs"),
            ({"samples": {"s": {"bam": os.path.join(self.folder, "none.bam"), "parameters": "p"}}},
             os.path.join(self.folder, "none.bam") + ": cannot be read (No such file or directory)"),
            ({"samples": {"s": {"bedgraph": self.bedgraph, "parameters": "p", "min_mapq": 5}}},
             "config: sample s: min_mapq applies to alignment input"),
            ({"sizes": None, "samples": {"s": {"bam": self.cram, "parameters": "p"}}},
             f"config: sample s: sizes (the chromosome sizes file) is needed for the CRAM file {self.cram}"),
            ({"samples": {"s": {"bam": self.sam, "parameters": "p", "paired": True, "fragment_length": 200}}},
             "config: sample s: fragment_length applies to single reads"),
            ({"fragment_length": "long", "samples": {"s": {"bam": self.sam, "parameters": "p"}}},
             "config: sample s: fragment_length must be auto or a whole number from 0 to 1000000, got 'long'"),
            ({"min_mapq": 256, "samples": {"s": {"bam": self.sam, "parameters": "p"}}},
             "config: sample s: min_mapq must be a whole number from 0 to 255, got 256"),
            ({"paired": "sometimes", "samples": {"s": {"bam": self.sam, "parameters": "p"}}},
             "config: sample s: paired must be true or false, got 'sometimes'"),
            ({"scale_control": -1, "samples": {"s": {"bam": self.sam, "parameters": "p"}}},
             "config: sample s: scale_control must be a number of 0 or more"),
            ({"chromosomes": ["chrS", "chrQ"]}, f"config: sample s: chromosome chrQ is not in {self.sizes}"),
            ({"frozen_time": "@2026-01-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"frozen_time": "2026-13-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"mode": "exact"}, "config: sample s: mode must be sampled or posterior, got 'exact'"),
            ({"seed": -1}, "config: seed must be an integer from 0 to 4294967295, got -1"),
            ({"seed": 2**32}, "config: seed must be an integer from 0 to 4294967295, got 4294967296"),
            ({"seed": "42"}, "config: seed must be an integer from 0 to 4294967295, got '42'"),
            ({"seed": 1, "frozen_time": "2026-01-01 00:00:00"}, "config: give either seed or frozen_time, not both"),
            ({"compress": "maybe"}, "config: compress must be auto, true or false, got 'maybe'"),
            ({"programs": {"tesel": "x"}}, "config: programs must map some of tessel, tesselminus, tesselregions"),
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

    def test_sizes_file_refusals(self):
        cases = [
            ("chrS\t7950\nchrS\t100\n", " line 2: chromosome chrS is listed twice"),
            ("chrS\tlong\n", " line 1: expected a chromosome name and a positive length, got 'chrS\\tlong'"),
            ("chrS\t0\n", " line 1: expected a chromosome name and a positive length"),
            ("# only a comment\n", ": no chromosomes"),
            ("chrS\t7950\n-chrT\t100\n", " line 2: chromosome name '-chrT' must not start with '-'"),
            ("chr{S}\t7950\n", " line 1: chromosome name 'chr{S}' must not start with '-' or hold '{', '}'"),
        ]
        for content, message in cases:
            with self.subTest(content):
                self.sizes = self.write("bad.sizes", content)
                with self.assertRaises(Refusal) as refused:
                    self.settings()
                self.assertTrue(str(refused.exception).startswith(self.sizes + message), str(refused.exception))


if __name__ == "__main__":
    unittest.main()

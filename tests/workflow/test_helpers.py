#!/usr/bin/env python3
"""Tests of the workflow's helper scripts without snakemake: a table of
bedGraphs and the observation files or the refusal each gives, and a table of
configurations the workflow refuses before any job runs."""
import gzip
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(SOURCE, "workflow", "scripts")
sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True  # no __pycache__ folders in the source tree
from configuration import settings_of  # noqa: E402
from genomefiles import Refusal  # noqa: E402

# chrS: 7950 bp, bins 0 to 39 of 200 bp, the last one partial; chrT: bins 0 to 4.
SIZES = "chrS\t7950\nchrT\t1000\n"

# bedGraph lines -> the observation file of each chromosome, or the refusal
# ({bedgraph} stands for the file's path).
SINGLE = [
    ("one bin per interval",
     ["chrS\t0\t200\t3", "chrS\t400\t600\t2.5"], {"chrS": "0\t3\n2\t2.5\n", "chrT": ""}),
    ("an interval of several bins gives each its value",
     ["chrS\t200\t800\t4", "chrT\t0\t1000\t1"],
     {"chrS": "1\t4\n2\t4\n3\t4\n", "chrT": "0\t1\n1\t1\n2\t1\n3\t1\n4\t1\n"}),
    ("the partial last bin ends at the chromosome's length",
     ["chrS\t7800\t7950\t9"], {"chrS": "39\t9\n", "chrT": ""}),
    ("header, comment, blank and CRLF lines",
     ["track type=bedGraph name=x", "browser position chrS:1-100", "# comment", "",
      "chrS\t0\t200\t1\r", "chrS 200 400 2"], {"chrS": "0\t1\n1\t2\n", "chrT": ""}),
    ("zero values are left out, as bins without a record",
     ["chrS\t0\t4000\t0", "chrS\t4000\t4200\t0.0", "chrS\t4200\t4400\t5"],
     {"chrS": "21\t5\n", "chrT": ""}),
    ("values are passed on as written",
     ["chrS\t0\t200\t7.9", "chrS\t200\t400\t1e3", "chrS\t400\t600\t-2"],
     {"chrS": "0\t7.9\n1\t1e3\n2\t-2\n", "chrT": ""}),
    ("only the first bin beyond the chromosome is passed on",
     ["chrS\t7800\t10000\t4"], {"chrS": "39\t4\n40\t4\n", "chrT": ""}),
    ("records in any chromosome order",
     ["chrT\t800\t1000\t2", "chrS\t0\t200\t1", "chrT\t0\t200\t3"],
     {"chrS": "0\t1\n", "chrT": "4\t2\n0\t3\n"}),
    ("an empty bedGraph: every chromosome is a run with no records",
     [], {"chrS": "", "chrT": ""}),
    ("start off the grid",
     ["chrS\t0\t200\t1", "chrS\t250\t400\t1"],
     "{bedgraph} line 2: interval chrS:250-400 is not on the grid of 200 bp bins"),
    ("end off the grid and not the chromosome's end",
     ["chrS\t0\t300\t1"], "{bedgraph} line 1: interval chrS:0-300 is not on the grid of 200 bp bins"),
    ("a bin given twice",
     ["chrS\t0\t600\t1", "chrS\t400\t800\t2"],
     "{bedgraph} line 2: interval chrS:400-800 overlaps an earlier line"),
    ("a chromosome that the sizes file lacks",
     ["chr1\t0\t200\t1"], "{bedgraph} line 1: chromosome chr1 is not in {sizes}"),
    ("too few fields",
     ["chrS\t0\t200"], "{bedgraph} line 1: expected chrom, start, end and value, got 'chrS\\t0\\t200'"),
    ("a value that is not a number",
     ["chrS\t0\t200\tnan"], "{bedgraph} line 1: value nan is not a finite decimal number"),
    ("a value beyond a double",
     ["chrS\t0\t200\t1e999"], "{bedgraph} line 1: value 1e999 is not a finite decimal number"),
    ("a negative start",
     ["chrS\t-200\t200\t1"],
     "{bedgraph} line 1: start and end must be non-negative integers, got -200 and 200"),
    ("an empty interval",
     ["chrS\t400\t400\t1"], "{bedgraph} line 1: interval chrS:400-400 is empty"),
]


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

    def observations(self, *options):
        out = os.path.join(self.folder, "observations")
        done = subprocess.run(
            [sys.executable, os.path.join(SCRIPTS, "observations.py"), "--sizes", self.sizes,
             "--bin-size", "200", "--out", out, *options], capture_output=True, text=True)
        files = {}
        if done.returncode == 0 and os.path.isdir(out):
            for name in sorted(os.listdir(out)):
                with open(os.path.join(out, name)) as data:
                    files[name[:-len(".txt")]] = data.read()
        return done, files


def lines_of(lines):
    return "".join(line + "\n" for line in lines)


class ObservationFiles(Folder):
    def test_table(self):
        for packed in (False, True):
            for name, lines, expected in SINGLE:
                with self.subTest(name, gzipped=packed):
                    bedgraph = self.write("in.bedgraph" + (".gz" if packed else ""), lines_of(lines), packed)
                    done, files = self.observations("--bedgraph", bedgraph)
                    if isinstance(expected, dict):
                        self.assertEqual((done.returncode, done.stderr), (0, ""))
                        self.assertEqual(files, expected)
                    else:
                        message = expected.format(bedgraph=bedgraph, sizes=self.sizes)
                        self.assertEqual((done.returncode, done.stderr), (1, message + "\n"))

    def test_truncated_gzip_is_refused_not_read_short(self):
        data = gzip.compress(lines_of([f"chrS\t{i * 200}\t{i * 200 + 200}\t1" for i in range(39)]).encode())
        bedgraph = self.write("cut.bedgraph.gz", data[: len(data) // 2])
        done, _ = self.observations("--bedgraph", bedgraph)
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.startswith(f"{bedgraph}: corrupt or truncated gzip file"), done.stderr)

    def test_missing_file_names_it(self):
        missing = os.path.join(self.folder, "none.bedgraph")
        done, _ = self.observations("--bedgraph", missing)
        self.assertEqual((done.returncode, done.stderr),
                         (1, f"{missing}: cannot be read (No such file or directory)\n"))

    def test_chosen_chromosomes_only(self):
        bedgraph = self.write("in.bedgraph", lines_of(["chrS\t0\t200\t1", "chrT\t0\t200\t2"]))
        done, files = self.observations("--bedgraph", bedgraph, "--chromosomes", "chrT")
        self.assertEqual((done.returncode, files), (0, {"chrT": "0\t2\n"}))

    def test_difference_per_bin_in_bin_order(self):
        treatment = self.write("t.bedgraph.gz", lines_of(
            ["chrS\t400\t800\t5", "chrS\t0\t200\t2", "chrT\t0\t200\t1.5"]), packed=True)
        control = self.write("c.bedgraph", lines_of(
            ["chrS\t0\t200\t2", "chrS\t600\t800\t1", "chrS\t1000\t1200\t3", "chrT\t0\t200\t0.25"]))
        done, files = self.observations("--treatment", treatment, "--control", control)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        # bin 0: 2 - 2 = 0 is left out; bin 5 is only in the control.
        self.assertEqual(files, {"chrS": "2\t5\n3\t4\n5\t-3\n", "chrT": "0\t1.25\n"})

    def test_difference_refuses_either_input(self):
        good = self.write("good.bedgraph", lines_of(["chrS\t0\t200\t1"]))
        bad = self.write("bad.bedgraph", lines_of(["chrS\t0\t200\t1", "chrS\t100\t200\t1"]))
        for treatment, control in ((bad, good), (good, bad)):
            done, _ = self.observations("--treatment", treatment, "--control", control)
            self.assertEqual((done.returncode, done.stderr),
                             (1, f"{bad} line 2: interval chrS:100-200 is not on the grid of 200 bp bins\n"))


class Configuration(Folder):
    def settings(self, **changes):
        params = self.write("tessel.params", "279\n50\n10\n2000\n0\n1\n")
        config = {"bin_size": 200, "sizes": self.sizes,
                  "samples": {"s": {"bedgraph": "s.bedgraph", "parameters": params}},
                  "programs": {"tessel": sys.executable, "tesselregions": sys.executable}}
        config.update(changes)
        return settings_of(config, repository="/repo")

    def test_a_sample_and_its_chromosomes(self):
        settings = self.settings(chromosomes=["chrT"], frozen_time="2026-01-01 00:00:00")
        sample = settings.samples["s"]
        self.assertEqual((sample.program, sample.chromosomes), ("tessel", {"chrT": 5}))
        # tesselminus is not needed by these samples: its default path is not checked.
        self.assertEqual(settings.programs["tesselminus"], "/repo/build/tesselminus")
        self.assertEqual(settings.clock, "env TZ=UTC faketime -f '2026-01-01 00:00:00' ")
        self.assertEqual(self.settings().clock, "")

    def test_mode_and_seed_become_program_options(self):
        self.assertEqual(self.settings().samples["s"].options, [])
        self.assertEqual(self.settings(seed=42).samples["s"].options, ["--seed", "42"])
        self.assertEqual(self.settings(mode="posterior", seed=7).samples["s"].options, ["--posterior"])
        per_sample = self.settings(samples={"s": {"bedgraph": "b", "parameters": "p", "mode": "posterior"}})
        self.assertEqual(per_sample.samples["s"].options, ["--posterior"])
        self.assertEqual(self.settings(seed=4294967295).samples["s"].options, ["--seed", "4294967295"])

    def test_refusals(self):
        pair = {"treatment": "t", "control": "c", "parameters": "p"}
        cases = [
            ({"bin_sizes": 3}, "config: unknown key bin_sizes"),
            ({"bin_size": 0}, "config: sample s: bin_size must be a positive integer below 2^31, got 0"),
            ({"bin_size": "200"}, "config: sample s: bin_size must be a positive integer below 2^31, got '200'"),
            ({"samples": {}}, "config: samples is missing or empty"),
            ({"samples": {"s": {"bedgraph": "b", **pair}}},
             "config: sample s: give either bedgraph (for tessel) or treatment and control"),
            ({"samples": {"s": {"treatment": "t", "parameters": "p"}}},
             "config: sample s: give either bedgraph (for tessel) or treatment and control"),
            ({"samples": {"s": {"bedgraph": "b"}}}, "config: sample s: parameters (the tessel parameter file) is missing"),
            ({"samples": {"s": {"bedgraf": "b", **pair}}}, "config: sample s: unknown key bedgraf"),
            ({"samples": {"a/b": pair}}, "config: sample name 'a/b' cannot be used as a file name"),
            ({"chromosomes": ["chrS", "chrQ"]}, f"config: sample s: chromosome chrQ is not in {self.sizes}"),
            ({"frozen_time": "@2026-01-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"frozen_time": "2026-13-01 00:00:00"}, "config: frozen_time must be a time \"YYYY-MM-DD HH:MM:SS\""),
            ({"mode": "exact"}, "config: sample s: mode must be sampled or posterior, got 'exact'"),
            ({"seed": -1}, "config: seed must be an integer from 0 to 4294967295, got -1"),
            ({"seed": 2**32}, "config: seed must be an integer from 0 to 4294967295, got 4294967296"),
            ({"seed": "42"}, "config: seed must be an integer from 0 to 4294967295, got '42'"),
            ({"seed": 1, "frozen_time": "2026-01-01 00:00:00"}, "config: give either seed or frozen_time, not both"),
            ({"compress": "yes"}, "config: compress must be auto, true or false, got 'yes'"),
            ({"programs": {"tesel": "x"}}, "config: programs must map some of tessel, tesselminus, tesselregions"),
            ({"programs": {"tessel": sys.executable}},
             "config: programs: tesselregions: /repo/build/tesselregions is not an executable file"),
            ({"programs": {"tessel": SCRIPTS, "tesselregions": sys.executable}},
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
        ]
        for content, message in cases:
            with self.subTest(content):
                self.sizes = self.write("bad.sizes", content)
                with self.assertRaises(Refusal) as refused:
                    self.settings()
                self.assertTrue(str(refused.exception).startswith(self.sizes + message), str(refused.exception))


if __name__ == "__main__":
    unittest.main()

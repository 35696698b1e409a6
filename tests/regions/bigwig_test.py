#!/usr/bin/env python3
"""tesselregions --bigwig end to end: the bigWig read back with pyBigWig holds
exactly the intervals and values of the --bedgraph output of each chromosome
(clipped to its length), in the sizes file's order; every refusal is one line,
status 1, and leaves no file behind.

    bigwig_test.py TESSELREGIONS

Exit status 0 when every case passes, 1 when one fails, 77 (skipped, with the
reason on standard output) when pyBigWig (Debian python3-pybigwig) is missing."""
import gzip
import os
import resource
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from trackcase import FolderCase, float32, main, pyBigWig  # noqa: E402

BIN_SIZE = 200
# chrB's last bin is partial (1000 to 1050); chrA has no listed bin.
SIZES = "# name\tlength\nchrC\t800\textra column\n\nchrB\t1050\nchrA\t600\n"
RESULTS = {
    "chrB": "0\t1\t0.9\t5\n1\t0\t0.2\t1\n3\t1\t0.333333\t2\n5\t1\t1\t7\n",
    "chrC": "0\t0\t0.0123457\t0\n1\t1\t0.5\t3\n2\t1\t0.75\t4\n3\t1\t0.999999\t9\n",
    "chrA": "",
}


class Folder(FolderCase):
    def bigwig(self, out, sizes, pairs, bin_size=BIN_SIZE):
        return self.call("--bigwig", out, "--sizes", sizes, "--bin-size", str(bin_size), "--",
                            *(f"{chrom}={path}" for chrom, path in pairs))

    def bigwig_limited(self, out, sizes, pairs, bin_size, limit):
        """The run with a file size limit of limit bytes."""
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return subprocess.run([FolderCase.program, "--bigwig", out, "--sizes", sizes, "--bin-size", str(bin_size), "--",
                               *(f"{chrom}={path}" for chrom, path in pairs)],
                              capture_output=True, text=True, cwd=self.folder, preexec_fn=limited)

    def bigwig_ended(self, out, sizes, pairs, bin_size, number):
        """The run sent the signal once it has begun the bigWig (its temporary
        file exists), while it waits for a result file that is a pipe."""
        run = subprocess.Popen([FolderCase.program, "--bigwig", out, "--sizes", sizes, "--bin-size", str(bin_size), "--",
                                *(f"{chrom}={path}" for chrom, path in pairs)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=self.folder)
        partial = "." + os.path.basename(out) + ".partial-"
        deadline = time.monotonic() + 10
        while run.poll() is None and time.monotonic() < deadline and not any(
                name.startswith(partial) for name in os.listdir(os.path.dirname(os.path.join(self.folder, out)))):
            time.sleep(0.01)
        run.send_signal(number)
        stdout, stderr = run.communicate()
        return subprocess.CompletedProcess(run.args, run.returncode, stdout, stderr)

    def bedgraph_intervals(self, result, chrom, length):
        done = self.call(result, chrom, str(BIN_SIZE), "--bedgraph")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        intervals = []
        for line in done.stdout.splitlines():
            name, start, end, value = line.split("\t")
            self.assertEqual(name, chrom)
            intervals.append((int(start), min(int(end), length), float32(float(value))))
        return tuple(intervals) or None


class ReadBack(Folder):
    def test_intervals_and_values_are_those_of_the_bedgraph(self):
        sizes = self.write("genome.sizes", SIZES)
        results = {chrom: self.write(f"{chrom}.result", text) for chrom, text in RESULTS.items()}
        out = os.path.join(self.folder, "all.bw")
        done = self.bigwig(out, sizes, [(c, results[c]) for c in ("chrA", "chrB", "chrC")])
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(["all.bw", "genome.sizes", *(
            f"{c}.result" for c in RESULTS)]))
        track = pyBigWig.open(out)
        self.assertTrue(track.isBigWig())
        self.assertEqual(list(track.chroms().items()), [("chrC", 800), ("chrB", 1050), ("chrA", 600)])
        lengths = track.chroms()
        for chrom, path in results.items():
            with self.subTest(chrom):
                self.assertEqual(track.intervals(chrom), self.bedgraph_intervals(path, chrom, lengths[chrom]))
        self.assertEqual(track.intervals("chrB")[-1][:2], (1000, 1050))
        track.close()

    def test_a_sizes_file_with_a_byte_order_mark_or_gzipped_is_the_same_genome(self):
        results = {chrom: self.write(f"{chrom}.result", text) for chrom, text in RESULTS.items()}
        given = [(c, results[c]) for c in ("chrA", "chrB", "chrC")]
        plain = os.path.join(self.folder, "plain.bw")
        self.assertEqual(self.bigwig(plain, self.write("plain.sizes", SIZES), given).returncode, 0)
        marked = self.write("marked.sizes", "\ufeff" + SIZES)
        packed = os.path.join(self.folder, "packed.sizes.gz")
        with gzip.open(packed, "wt") as out:
            out.write(SIZES)
        for name, sizes in (("byte-order mark", marked), ("gzip", packed)):
            with self.subTest(name):
                out = os.path.join(self.folder, "other.bw")
                done = self.bigwig(out, sizes, given)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                with open(plain, "rb") as a, open(out, "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_chromosome_and_file_names_that_hold_equals_signs(self):
        sizes = self.write("genome.sizes", "chr=1\t1050\nchr2\t800\n")
        first = self.write("x=chr=1.result", RESULTS["chrB"])
        second = self.write("y=2.result", RESULTS["chrC"])
        out = os.path.join(self.folder, "eq.bw")
        done = self.bigwig(out, sizes, [("chr=1", first), ("chr2", second)])
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        track = pyBigWig.open(out)
        self.assertEqual(track.chroms(), {"chr=1": 1050, "chr2": 800})
        self.assertEqual(track.intervals("chr=1"), self.bedgraph_intervals(first, "chr=1", 1050))
        track.close()

    def test_only_the_chromosomes_given_and_zoom_levels_for_long_ones(self):
        length = 20_000_000
        bins = length // BIN_SIZE
        sizes = self.write("genome.sizes", f"chrX\t5000\nchrL\t{length}\n")
        result = self.write("chrL.result", "".join(
            f"{i}\t{int(i % 1000 < 500)}\t{0.02 + 0.98 * (i % 1000) / 1000:g}\t{i % 13}\n" for i in range(bins)))
        out = os.path.join(self.folder, "long.bw")
        done = self.bigwig(out, sizes, [("chrL", result)])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        track = pyBigWig.open(out)
        self.assertEqual(track.chroms(), {"chrL": length})
        self.assertGreaterEqual(track.header()["nLevels"], 2)
        self.assertEqual(track.intervals("chrL"), self.bedgraph_intervals(result, "chrL", length))
        # The exact mean from the intervals; a browser's summary from a zoom level, near it.
        expected = sum(v for _, _, v in track.intervals("chrL")) / bins
        self.assertAlmostEqual(track.stats("chrL", 0, length, exact=True)[0], expected, places=6)
        self.assertAlmostEqual(track.stats("chrL", 0, length)[0], expected, places=2)
        track.close()


    def test_trees_of_several_levels(self):
        # 700 scaffolds (a chromosome tree of three leaves under a root) and
        # 300000 listed bins of one chromosome (an index of 293 sections: two
        # leaves under a root): every chromosome found by name, every interval
        # where it was.
        scaffolds = [(f"s{k:04d}", 1000 + k) for k in range(700)]
        length = 60_000_000
        sizes = self.write("many.sizes", "".join(f"{name}\t{size}\n" for name, size in scaffolds) + f"chrL\t{length}\n")
        pairs = []
        for k, (name, size) in enumerate(scaffolds):
            listed = f"0\t1\t0.{k % 90 + 10}\t1\n4\t1\t0.5\t1\n" if k % 7 else ""
            pairs.append((name, self.write(f"{name}.result", listed)))
        def value(b):
            return f"0.{100 + b * 7919 % 899:03d}"
        long = self.write("chrL.result", "".join(f"{b}\t1\t{value(b)}\t1\n" for b in range(300000)))
        pairs.append(("chrL", long))
        out = os.path.join(self.folder, "trees.bw")
        done = self.bigwig(out, sizes, pairs)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        track = pyBigWig.open(out)
        given = dict(scaffolds)
        self.assertEqual(track.chroms(), {**{name: given[name] for name, _ in pairs[:-1]}, "chrL": length})
        for name, result in pairs:
            self.assertEqual(track.intervals(name), self.bedgraph_intervals(result, name, track.chroms(name)))
        # Found through the index: the two bins at 31 Mb.
        self.assertEqual(track.intervals("chrL", 31_000_000, 31_000_400),
                         ((31_000_000, 31_000_200, float32(float(value(155000)))),
                          (31_000_200, 31_000_400, float32(float(value(155001))))))
        track.close()


class Refusals(Folder):
    def test_table(self):
        good = self.write("good.result", "0\t1\t0.5\t1\n")
        sizes = self.write("genome.sizes", "chrS\t1000\nchrT\t500\n")
        bad = self.write("bad.result", "0\t1\t0.5\t1\n1\t1\t0.5\n")
        beyond = self.write("beyond.result", "2\t1\t0.5\t1\n")
        self.write("long.sizes", "chrS\t4294967296\n")
        self.write("twice.sizes", "chrS\t10\nchrS\t20\n")
        self.write("noLength.sizes", "chrS\n")
        self.write("equals.sizes", "a\t1000\na=b\t1000\n")
        # 200000 intervals of scattered values: a bigWig of 1.4 MB whose
        # sections (1.3 MB) outgrow the writer's buffer of 1 MB, then its
        # index and zoom levels.
        dense = self.write("dense.result", "".join(f"{b}\t1\t0.{100 + b * 7919 % 899:03d}\t1\n" for b in range(200000)))
        self.write("dense.sizes", "chrD\t40000000\n")
        done = self.bigwig("sized.bw", "dense.sizes", [("chrD", dense)], 200)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        with open(os.path.join(self.folder, "sized.bw"), "rb") as data:
            sections_end = struct.unpack_from("<Q", data.read(64), 24)[0]  # where the sections' index begins
        self.assertGreater(sections_end, 1 << 20)
        os.remove(os.path.join(self.folder, "sized.bw"))
        fifo = os.path.join(self.folder, "fifo.result")
        os.mkfifo(fifo)
        cases = [
            ("a chromosome not in the sizes file", "genome.sizes", [("chrS", good), ("chrQ", good)], 200,
             "tesselregions: genome.sizes: chromosome chrQ is not listed"),
            ("a malformed result file", "genome.sizes", [("chrS", good), ("chrT", bad)], 200,
             f"tesselregions: {bad}:2: not four tab-separated fields"),
            ("a missing result file", "genome.sizes", [("chrS", "none.result")], 200,
             "tesselregions: none.result: cannot be read (No such file or directory)"),
            ("a bin that starts beyond its chromosome", "genome.sizes", [("chrT", beyond)], 250,
             f"tesselregions: {beyond}: bin 2 lies beyond the end of chrT (500 positions)"),
            ("a missing sizes file", "none.sizes", [("chrS", good)], 200, "tesselregions: none.sizes: cannot be read (No such file or directory)"),
            ("a length beyond 32 bits", "long.sizes", [("chrS", good)], 200,
             "tesselregions: long.sizes: chromosome chrS is longer than bigWig's 4294967295 positions"),
            ("a chromosome listed twice", "twice.sizes", [("chrS", good)], 200,
             "tesselregions: twice.sizes: chromosome chrS is listed twice"),
            ("a line without a length", "noLength.sizes", [("chrS", good)], 200,
             "tesselregions: noLength.sizes:1: expected a chromosome name and a positive length, got 'chrS'"),
            ("a chromosome given twice", "genome.sizes", [("chrS", good), ("chrS", good)], 200,
             "tesselregions: chromosome chrS is given twice"),
            ("a CHROM=RESULT that two chromosomes fit", "equals.sizes", [("a=b", good)], 200,
             "tesselregions: equals.sizes: more than one chromosome fits CHROM=RESULT 'a=b=" + good + "'"),
            ("an output folder that does not exist", "genome.sizes", [("chrS", good)], 200,
             "tesselregions: missing/out.bw: cannot be written (No such file or directory)"),
            # Past a file size limit, among the blocks and while the file is
            # finished: nothing more goes to the library, the file is dropped.
            ("a file size limit among the blocks", "dense.sizes", [("chrD", dense)], 200,
             "tesselregions: {out}: cannot be written (File too large)", {"limit": 64 << 10}),
            ("a file size limit while the file is finished", "dense.sizes", [("chrD", dense)], 200,
             "tesselregions: {out}: cannot be written (File too large)", {"limit": sections_end + (4 << 10)}),
            # Ended by a signal: the partial file removed, the run ended by it.
            ("ended by SIGINT", "dense.sizes", [("chrD", fifo)], 200, "", {"signal": signal.SIGINT}),
            ("ended by SIGTERM", "dense.sizes", [("chrD", fifo)], 200, "", {"signal": signal.SIGTERM}),
            ("ended by SIGHUP", "dense.sizes", [("chrD", fifo)], 200, "", {"signal": signal.SIGHUP}),
        ]
        # A file from before stays as it was; no other file is left behind.
        old = self.write("old.bw", "from before")
        before = sorted(os.listdir(self.folder))
        for name, sizes_file, pairs, bin_size, message, *how in cases:
            how = how[0] if how else {}

            def run(out):
                if "limit" in how:
                    return self.bigwig_limited(out, sizes_file, pairs, bin_size, how["limit"])
                if "signal" in how:
                    return self.bigwig_ended(out, sizes_file, pairs, bin_size, how["signal"])
                return self.bigwig(out, sizes_file, pairs, bin_size)

            def expect_refused(done, out):
                if "signal" in how:
                    self.assertEqual((done.returncode, done.stdout, done.stderr), (-how["signal"], "", ""))
                else:
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual((done.stdout, done.stderr), ("", message.replace("{out}", out) + "\n"))

            with self.subTest(name):
                out = "missing/out.bw" if "folder" in name else "out.bw"
                expect_refused(run(out), out)
                self.assertEqual(sorted(os.listdir(self.folder)), before)
                if out == "out.bw":
                    expect_refused(run(old), old)
                    self.assertEqual(sorted(os.listdir(self.folder)), before)
                    with open(old) as data:
                        self.assertEqual(data.read(), "from before")


if __name__ == "__main__":
    sys.exit(main(__doc__))

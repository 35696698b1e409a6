#!/usr/bin/env python3
"""tesselbin --bigwig and --enrichment-bigwig end to end: the tracks read back
with pyBigWig hold, for every bin of every binned chromosome, the treatment's
counts per million kept reads and log2((treatment + 1) / (control x scale + 1)),
one interval a bin, the last bin clipped to its chromosome;
a refused run leaves no track.

    signal_test.py TESSELBIN

Exit status 0 when every case passes, 1 when one fails, 77 (skipped, with the
reason on standard output) when pyBigWig (Debian python3-pybigwig) is missing."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from trackcase import FolderCase, float32, main, pyBigWig  # noqa: E402

HEADER = "@SQ\tSN:chrA\tLN:950\n@SQ\tSN:chrB\tLN:300\n"


def read(name, start, flag=0):
    return f"{name}\t{flag}\tchrA\t{start}\t60\t20M\t*\t0\t0\t*\t*\n"


def bins(values, bin_size, length):
    """The intervals of per-bin values, one a bin, the last clipped."""
    return [(k * bin_size, min((k + 1) * bin_size, length), value) for k, value in enumerate(values)]


class Tracks(FolderCase):

    def test_signal_and_enrichment_of_every_bin(self):
        # Treatment: bin 0 three reads, bin 1 one, bin 4 two (100 bp bins); control: bin 0 one, bin 4 three.
        treatment = self.write("t.sam", HEADER + read("a", 11) + read("b", 21) + read("c", 31) + read("d", 151) +
                               read("e", 401) + read("f", 451))
        control = self.write("c.sam", HEADER + read("g", 51) + read("h", 411) + read("i", 421) + read("j", 431))
        done = self.call("--bin-size", "100", "--bigwig", "s.bw", "--enrichment-bigwig", "e.bw", "-o", "out",
                              treatment, control)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        counts, background = [3, 1, 0, 0, 2, 0, 0, 0, 0, 0], [1, 0, 0, 0, 3, 0, 0, 0, 0, 0]
        scale = 6 / 4  # kept treatment reads / kept control reads
        signal = pyBigWig.open(os.path.join(self.folder, "s.bw"))
        self.assertEqual(signal.chroms(), {"chrA": 950, "chrB": 300})
        self.assertEqual(list(signal.intervals("chrA")), bins([float32(c * (1e6 / 6)) for c in counts], 100, 950))
        self.assertEqual(list(signal.intervals("chrB")), bins([0.0] * 3, 100, 300))
        enrichment = pyBigWig.open(os.path.join(self.folder, "e.bw"))
        expected = [float32(math.log2((t + 1) / (c * scale + 1))) for t, c in zip(counts, background)]
        self.assertEqual(list(enrichment.intervals("chrA")), bins(expected, 100, 950))

    def test_a_chromosome_of_several_sections(self):
        # 3001 bins of 100 bp, the last of 50: three sections of bins and the clipped one of its own.
        length = 300050
        starts = sorted(1 + (k * 7919) % (length - 30) for k in range(5000))
        reads = "".join(f"r{k}\t{16 if k % 3 else 0}\tchrL\t{start}\t60\t20M\t*\t0\t0\t*\t*\n"
                        for k, start in enumerate(starts))
        treatment = self.write("t.sam", f"@SQ\tSN:chrL\tLN:{length}\n@SQ\tSN:chrS\tLN:50\n" + reads)
        done = self.call("--bin-size", "100", "--bigwig", "s.bw", "-o", "out", treatment)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        counts = [0] * 3001
        with open(os.path.join(self.folder, "out", "chrL.txt")) as observations:
            for line in observations:
                b, count = line.split("\t")
                counts[int(b)] = int(count)
        signal = pyBigWig.open(os.path.join(self.folder, "s.bw"))
        self.assertEqual(list(signal.intervals("chrL")), bins([float32(c * (1e6 / 5000)) for c in counts], 100, length))
        self.assertEqual(list(signal.intervals("chrS")), [(0, 50, 0.0)])
        # The mean of the chromosome: exact from the data, near it from a zoom level.
        mean = sum(c * (1e6 / 5000) * (50 if k == 3000 else 100) for k, c in enumerate(counts)) / length
        self.assertAlmostEqual(signal.stats("chrL", exact=True)[0], mean, places=3)
        self.assertAlmostEqual(signal.stats("chrL")[0] / mean, 1, places=2)

    def test_a_refused_run_leaves_no_track(self):
        treatment = self.write("t.sam", HEADER + read("a", 11))
        done = self.call("--bigwig", "s.bw", "-o", "out", treatment, "missing.sam")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(sorted(os.listdir(self.folder)), ["t.sam"])


if __name__ == "__main__":
    sys.exit(main(__doc__))

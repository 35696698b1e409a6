#!/usr/bin/env python3
"""tesselbin --bigwig and --enrichment-bigwig end to end: the tracks read back
with pyBigWig hold, for every bin of every binned chromosome, the treatment's
counts per million kept reads and log2((treatment + 1) / (control x scale + 1)),
runs of one value as one interval, the last bin clipped to its chromosome;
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


def runs(values, bin_size, length):
    """The intervals of per-bin values: runs of one value merged, the last clipped."""
    intervals = []
    for k, value in enumerate(values):
        start, end = k * bin_size, min((k + 1) * bin_size, length)
        if intervals and intervals[-1][2] == value:
            intervals[-1] = (intervals[-1][0], end, value)
        else:
            intervals.append((start, end, value))
    return intervals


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
        self.assertEqual(list(signal.intervals("chrA")), runs([float32(c * (1e6 / 6)) for c in counts], 100, 950))
        self.assertEqual(list(signal.intervals("chrB")), [(0, 300, 0.0)])
        enrichment = pyBigWig.open(os.path.join(self.folder, "e.bw"))
        expected = [float32(math.log2((t + 1) / (c * scale + 1))) for t, c in zip(counts, background)]
        self.assertEqual(list(enrichment.intervals("chrA")), runs(expected, 100, 950))

    def test_a_refused_run_leaves_no_track(self):
        treatment = self.write("t.sam", HEADER + read("a", 11))
        done = self.call("--bigwig", "s.bw", "-o", "out", treatment, "missing.sam")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(sorted(os.listdir(self.folder)), ["t.sam"])


if __name__ == "__main__":
    sys.exit(main(__doc__))

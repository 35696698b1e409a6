#!/usr/bin/python3
"""labelerror.py on labels and regions whose errors are worked out by hand:
each kind of label, the half-open edges, two regions starting in one label,
and the error per sample, per set and overall through the command."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from labelerror import label_errors  # noqa: E402

# (label, regions, expected (false positive, false negative))
CASES = [
    (("c", 100, 200, "peaks"), [("c", 150, 300)], (0, 0)),
    (("c", 100, 200, "peaks"), [("c", 200, 300), ("c", 0, 100)], (0, 1)),      # touching is not overlapping
    (("c", 100, 200, "peaks"), [("d", 100, 200)], (0, 1)),                     # another chromosome
    (("c", 100, 200, "noPeaks"), [("c", 199, 250)], (1, 0)),
    (("c", 100, 200, "noPeaks"), [("c", 0, 100), ("c", 200, 210)], (0, 0)),
    (("c", 100, 200, "peakStart"), [("c", 100, 500)], (0, 0)),
    (("c", 100, 200, "peakStart"), [("c", 50, 500)], (0, 1)),                  # covers it, starts before
    (("c", 100, 200, "peakStart"), [("c", 200, 500)], (0, 1)),                 # starts just past it
    (("c", 100, 200, "peakStart"), [("c", 120, 140), ("c", 160, 500)], (1, 0)),
    (("c", 100, 200, "peakEnd"), [("c", 0, 200)], (0, 0)),                     # last base 199
    (("c", 100, 200, "peakEnd"), [("c", 0, 201)], (0, 1)),
    (("c", 100, 200, "peakEnd"), [("c", 0, 100)], (0, 1)),                     # last base 99
    (("c", 100, 200, "peakEnd"), [("c", 0, 101), ("c", 150, 160), ("c", 170, 180)], (1, 0)),
    (("c", 100, 200, "peakEnd"), [], (0, 1)),
]


def main():
    failures = []
    for label, regions, expected in CASES:
        got = label_errors([label], regions)[0]
        if got != expected:
            failures.append(f"{label} with {regions}: got {got}, expected {expected}")

    # Two samples of one set and one of another: set A 1 + 2 of 5 labels, set
    # B 1 of 2; overall 4 of 7. The sampled caller has no file on B1.
    files = {
        "A/s1/labels.bed": "c\t0\t100\tpeaks\ts1\nc\t200\t300\tnoPeaks\ts1\nc\t400\t500\tpeakStart\ts1\n",
        "A/s1/x.bed": "track name=x\nc\t50\t250\n",                 # FP at noPeaks, FN at peakStart
        "A/s2/labels.bed": "c\t0\t100\tpeakStart\ts2\nc\t100\t200\tpeakEnd\ts2\n",
        "A/s2/x.bed": "c\t10\t150\tfg1\n",                            # right at both
        "B/b1/labels.bed": "c\t0\t100\tpeaks\tb1\nc\t100\t200\tnoPeaks\tb1\n",
        "B/b1/x.bed": "",                                              # FN at peaks
        "A/s1/y.bed": "c\t0\t100\n",
    }
    with tempfile.TemporaryDirectory() as run:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(run, name)), exist_ok=True)
            with open(os.path.join(run, name), "w") as out:
                out.write(text)
        result = subprocess.run([sys.executable, os.path.join(HERE, "labelerror.py"), run,
                                 "--json", os.path.join(run, "figures.json")],
                                capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"labelerror.py exited {result.returncode}: {result.stderr.strip()}")
        else:
            with open(os.path.join(run, "figures.json")) as f:
                figures = json.load(f)
            x = {name: figures["per_set"][name]["x"] for name in ("A", "B")}
            for what, got, expected in [
                ("set A x labels/fp/fn", (x["A"]["labels"], x["A"]["fp"], x["A"]["fn"]), (5, 1, 1)),
                ("set B x labels/fp/fn", (x["B"]["labels"], x["B"]["fp"], x["B"]["fn"]), (2, 0, 1)),
                ("all x", (figures["all"]["x"]["labels"], figures["all"]["x"]["fp"], figures["all"]["x"]["fn"]),
                 (7, 1, 2)),
                ("all y (s1 alone)", (figures["all"]["y"]["labels"], figures["all"]["y"]["fn"]), (3, 1)),
                ("set A x noPeaks", tuple(x["A"]["by_kind"]["noPeaks"].values()), (1, 1, 0)),
            ]:
                if got != expected:
                    failures.append(f"{what}: got {got}, expected {expected}")
            if "| all | 7 | 42.9 | 33.3 |" not in result.stdout:
                failures.append("the overall row is not '| all | 7 | 42.9 | 33.3 |':\n" + result.stdout)
    for failure in failures:
        print("FAIL", failure)
    print(f"test_labelerror.py: {len(CASES) + 6 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

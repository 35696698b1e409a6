#!/usr/bin/python3
"""evaluate.py of the differential benchmark on a hand-made truth and calls
whose figures are worked out by hand: base-pair F1 of gained + lost with the
direction and the changed domains' neutral bp, PR-AUC with tied scores, recall
per class and by strength, domains recalled, the realised FDR at each reported
level (from per-level files and from qValues), the reported fold changes
against the truth's by depth and by spike-in, the spike-in genome left out,
ChromHMM's differential states read off their emissions and their posteriors
as scores, and the bdgdiff time with its callpeak job. Exit status 77
(skipped) where numpy is missing."""
import gzip
import json
import os
import subprocess
import sys
import tempfile

try:
    import numpy  # noqa: F401
except ImportError:
    print("test_evaluate.py: numpy (Debian python3-numpy) is not installed: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def broad_peaks(*rows):
    return "".join("\t".join(str(v) for v in row) + "\n" for row in rows)


def posterior(chrom, rows):
    return f"sim\t{chrom}\nE1\tE2\tE3\tE4\n" + "".join("\t".join(str(v) for v in row) + "\n" for row in rows)


FILES = {
    "genome.sizes": "chrA\t10000\nchrB\t5000\n",
    "differential.bed":
        "#chrom\tstart\tend\tname\tclass\tdirection\tstrength\tfold_A\tfold_B\tlog2_depth\tlog2_spikein\n"
        "chrA\t1000\t3000\td1\tgained\t+\tstrong\t1.0\t4.0\t2\t1\n"
        "chrA\t5000\t6000\td2\tlost\t-\tweak\t1.8\t1.0\t-0.85\t-1.85\n"
        "chrA\t7000\t8000\td3\tchanged\t+\tstrong\t3.0\t7.0\t1.2\t0.2\n"
        "chrB\t0\t2000\td4\tshared\t.\tweak\t1.6\t1.6\t0\t-1\n"
        "chrB\t3000\t4000\td5\tchanged\t-\tweak\t1.9\t1.3\t-0.5\t-1.5\n",
    # c1, c2 tied; c2 says - inside the gained domain; c4 is in a changed
    # domain of its direction; c5 on a shared domain; the spike-in call is
    # left out.
    "callers/edger-windows/regions-0.05.bed": broad_peaks(
        ("chrA", 1000, 2000, "c1", 90, "+", 2.5, 9, 5),
        ("chrA", 2000, 3000, "c2", 90, "-", -1.0, 9, 5),
        ("chrA", 5000, 6000, "c3", 70, "-", -1.0, 7, 4),
        ("chrA", 7000, 8000, "c4", 60, "+", 1.0, 6, 3),
        ("chrB", 0, 1000, "c5", 50, "+", 0.6, 5, 2),
        ("spike1", 0, 1000, "c6", 100, "+", 2.0, 10, 6)),
    "callers/edger-windows/regions-0.01.bed": broad_peaks(
        ("chrA", 1000, 2000, "c1", 90, "+", 1.0, 9, 5),
        ("chrA", 5000, 6000, "c3", 70, "-", -1.0, 7, 4)),
    "callers/edger-windows/regions-0.10.bed": broad_peaks(
        ("chrA", 1000, 2000, "c1", 90, "+", 1.0, 9, 5),
        ("chrA", 2000, 3000, "c2", 90, "-", -1.0, 9, 5),
        ("chrA", 5000, 6000, "c3", 70, "-", -1.0, 7, 4),
        ("chrA", 7000, 8000, "c4", 60, "+", 1.0, 6, 3),
        ("chrA", 9000, 9500, "c7", 20, "+", 0.4, 2, 1),
        ("chrB", 0, 1000, "c5", 50, "+", 0.6, 5, 2),
        ("chrB", 3000, 3600, "c8", 20, "-", -0.4, 2, 1)),
    "callers/macs2-bdgdiff/diff_c3.0_cond2.bed":
        'track name="condition 2 (peaks)"\nchrA\t1500\t2500\tdiff_cond2_1\t4.5\n',
    "callers/macs2-bdgdiff/diff_c3.0_cond1.bed":
        'track name="condition 1 (peaks)"\nchrA\t5500\t6500\tdiff_cond1_1\t3.2\n',
    "callers/chromhmm-concat/model/emissions_4.txt":
        "State (Emission order)\tA\tB\n1\t0.01\t0.01\n2\t0.8\t0.1\n3\t0.7\t0.9\n4\t0.15\t0.45\n",
    # Two touching segments of the gained state 4 make one call.
    "callers/chromhmm-concat/model/sim_4_segments.bed":
        "chrA\t0\t1000\tE1\nchrA\t1000\t2000\tE4\nchrA\t2000\t3000\tE4\nchrA\t3000\t5000\tE1\n"
        "chrA\t5000\t6000\tE2\nchrA\t6000\t10000\tE1\nchrB\t0\t4000\tE3\nchrB\t4000\t5000\tE2\n",
    # State 4 at 0.9 then 0.7 over the gained call (mean 0.8), state 2 at 0.6
    # over the lost one and at 0.9 over the false one on chrB.
    "callers/chromhmm-concat/model/POSTERIOR/sim_4_chrA_posterior.txt": posterior("chrA", (
        [(1, 0, 0, 0)] * 5 + [(0.1, 0, 0, 0.9)] * 5 + [(0.3, 0, 0, 0.7)] * 5 + [(1, 0, 0, 0)] * 10
        + [(0.4, 0.6, 0, 0)] * 5 + [(1, 0, 0, 0)] * 20)),
    "callers/chromhmm-concat/model/POSTERIOR/sim_4_chrB_posterior.txt": posterior("chrB", (
        [(0, 0, 1, 0)] * 20 + [(0.1, 0.9, 0, 0)] * 5)),
    "callers/times.tsv": "caller\twall_s\tuser_s\tsys_s\tmax_rss_kb\tstatus\tcommand\n"
                         "macs2-callpeak\t10.00\t9.00\t0.50\t2048\t0\tmacs2 callpeak\n"
                         "macs2-bdgdiff\t5.00\t4.00\t0.20\t4096\t0\tmacs2 bdgdiff\n"
                         "edger-windows\t12.50\t20.00\t1.00\t1024\t0\twindows\n",
}
# Reported FDRs 0.001, 0.063 and 0.126 (qValues 3, 1.2, 0.9).
OURS = broad_peaks(("chrA", 1000, 3000, "r1", 900, "+", 1.5, 2.0, 3.0),
                   ("chrA", 5000, 6000, "r2", 800, "-", -1.0, 1.0, 1.2),
                   ("chrB", 0, 2000, "r3", 500, "+", 0.5, 0.5, 0.9))

CHECKS = [0]


def check(failures, what, got, expected, tolerance=1e-9):
    CHECKS[0] += 1
    if got is None or abs(got - expected) > tolerance:
        failures.append(f"{what}: got {got}, expected {expected}")


def check_states(failures):
    """The emission rule on its edges: twice as often and 0.2 apart."""
    import evaluate
    cases = [((0.15, 0.45), "+"), ((0.8, 0.1), "-"), ((0.7, 0.9), None), ((0.15, 0.34), None),
             ((0.1, 0.3), "+"), ((0.3, 0.59), None), ((0.0, 0.2), "+"), ((0.01, 0.01), None)]
    found = evaluate.differential_states([(k, a, b) for k, ((a, b), _) in enumerate(cases)])
    for k, ((a, b), expected) in enumerate(cases):
        CHECKS[0] += 1
        if found.get(k) != expected:
            failures.append(f"state of emissions A {a}, B {b}: got {found.get(k)}, expected {expected}")


def main():
    failures = []
    check_states(failures)
    with tempfile.TemporaryDirectory() as folder:
        for name, text in FILES.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        ours = os.path.join(folder, "callers/ours-differential/results/AvsB.differential.broadPeak.gz")
        os.makedirs(os.path.dirname(ours))
        with gzip.open(ours, "wt") as out:
            out.write(OURS)
        figures_path = os.path.join(folder, "figures.json")
        run = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), folder,
                              "--json", figures_path], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"evaluate.py failed (status {run.returncode}):\n{run.stderr}")
            return 1
        with open(figures_path) as f:
            figures = json.load(f)["figures"][0]

    edger = figures["edger-windows"]
    # 5000 bp called on the genome, 1000 neutral (c4), 2000 true of 3000.
    check(failures, "edgeR calls", edger["calls"], 5)
    check(failures, "edgeR precision", edger["precision"], 0.5)
    check(failures, "edgeR recall", edger["recall"], 2 / 3)
    check(failures, "edgeR F1", edger["f1"], 4 / 7)
    check(failures, "edgeR wrong-direction bp", edger["wrong_direction_bp"], 1000)
    # c1 and c2 as one step (P 1/2 at R 1/3), then c3 (P 2/3 at R 2/3).
    check(failures, "edgeR PR-AUC", edger["pr_auc"], 1 / 6 + 2 / 9)
    by = edger["recall_bp_by"]
    for what, expected in (("gained", 0.5), ("lost", 1.0), ("changed", 0.5), ("shared (false)", 0.5),
                           ("gained+lost weak", 1.0), ("gained+lost strong", 0.5)):
        check(failures, f"edgeR bp recall, {what}", by[what], expected)
    for what, expected in (("gained", 1.0), ("lost", 1.0), ("changed", 0.5), ("shared", 1.0)):
        check(failures, f"edgeR domains recalled, {what}", edger["domains_recalled"][what], expected)
    fdr = edger["realised_fdr"]
    check(failures, "edgeR regions at 1 %", fdr["0.01"]["regions"], 2)
    check(failures, "edgeR false at 1 %", fdr["0.01"]["false_share"], 0.0)
    check(failures, "edgeR false at 5 %", fdr["0.05"]["false_share"], 0.4)
    check(failures, "edgeR false bp at 5 %", fdr["0.05"]["false_bp_share"], 0.4)
    # c8 lies wholly in a changed domain of its direction: true.
    check(failures, "edgeR false at 10 %", fdr["0.10"]["false_share"], 3 / 7)
    check(failures, "edgeR false bp at 10 %", fdr["0.10"]["false_bp_share"], 2500 / 6100)
    check(failures, "edgeR wall time", edger["time"]["wall_s"], 12.5)
    # c1, c3 and c4 lie in a domain of their direction: log2 fold changes 2.5,
    # -1 and 1 against 2, -0.85 and 1.2 by depth, 1, -1.85 and 0.2 by spike-in.
    fold = edger["fold_change"]
    check(failures, "edgeR calls with a fold change to judge", fold["calls"], 3)
    check(failures, "edgeR fold-change bias by depth", fold["bias_depth"], (0.5 - 0.15 - 0.2) / 3)
    check(failures, "edgeR fold-change error by depth", fold["mae_depth"], (0.5 + 0.15 + 0.2) / 3)
    check(failures, "edgeR fold-change bias by spike-in", fold["bias_spikein"], (1.5 + 0.85 + 0.8) / 3)

    macs2 = figures["macs2-bdgdiff"]
    check(failures, "bdgdiff precision", macs2["precision"], 0.75)
    check(failures, "bdgdiff recall", macs2["recall"], 0.5)
    check(failures, "bdgdiff F1", macs2["f1"], 0.6)
    check(failures, "bdgdiff PR-AUC", macs2["pr_auc"], 1 / 3 + 1 / 6 * 0.75)
    check(failures, "bdgdiff wall time with callpeak", macs2["time"]["wall_s"], 15.0)
    check(failures, "bdgdiff peak memory of its jobs", macs2["time"]["max_rss_mb"], 4.0)
    CHECKS[0] += 1
    if macs2["realised_fdr"]:
        failures.append("bdgdiff reports no FDR: no realised FDR expected")

    chromhmm = figures["chromhmm-concat"]
    check(failures, "ChromHMM calls (touching segments merged)", chromhmm["calls"], 3)
    check(failures, "ChromHMM precision", chromhmm["precision"], 0.75)
    check(failures, "ChromHMM F1", chromhmm["f1"], 6 / 7)
    # The false call (0.9) first, then the gained (0.8) and the lost one (0.6).
    check(failures, "ChromHMM PR-AUC", chromhmm["pr_auc"], 4 / 9 + 1 / 4)

    ours = figures["ours-differential"]
    check(failures, "ours F1", ours["f1"], 0.75)
    check(failures, "ours PR-AUC", ours["pr_auc"], 1.0)
    # r1 (2000 bp) and r2 (1000 bp) weighed by their bp; r3 is on a shared domain.
    check(failures, "ours fold-change calls", ours["fold_change"]["calls"], 2)
    check(failures, "ours fold-change bias by depth", ours["fold_change"]["bias_depth"], -1150 / 3000)
    check(failures, "ours fold-change bias by spike-in", ours["fold_change"]["bias_spikein"], 1850 / 3000)
    for level, regions in (("0.01", 1), ("0.05", 1), ("0.10", 2)):
        check(failures, f"ours regions at {level}", ours["realised_fdr"][level]["regions"], regions)
        check(failures, f"ours false at {level}", ours["realised_fdr"][level]["false_share"], 0.0)

    for failure in failures:
        print("FAIL", failure)
    print(f"{CHECKS[0] - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

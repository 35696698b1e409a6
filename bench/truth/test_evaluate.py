#!/usr/bin/python3
"""evaluate.py on a hand-made truth and calls whose figures are worked out by
hand: base-pair precision, recall and F1, recall by class, domains recalled and
their calls (also by class), the spread of a score, ROC AUC with ties, the false positives in CNV gains and artefacts,
and the reliability of bins (unlisted bins at 0.005) and regions with their
ECE. Exit status 77 (skipped) where numpy is missing."""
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

FILES = {
    "genome.sizes": "chrA\t10000\nchrB\t5000\n",
    "truth.bed": "#chrom\tstart\tend\tname\tstrength\twidth\tfold\n"
                 "chrA\t1000\t3000\tdomain1\tstrong\t2000\t4.0\n"
                 "chrA\t6000\t7000\tdomain2\tweak\t1000\t1.8\n"
                 "chrB\t0\t2000\tdomain3\tweak\t2000\t1.6\n",
    "cnv.bed": "chrA\t5000\t10000\tcnv1\t2\n",
    "artefacts.bed": "chrB\t4000\t5000\tartefact1\t15\n",
    # 1000 of 1200 bp true; 600 of 600; none (in the CNV gain); none (in the
    # artefact); exactly half (true).
    "callers/macs2-alone/alone_peaks.broadPeak":
        "chrA\t800\t2000\tp1\t100\t.\t3\t12\t10\n"
        "chrA\t2200\t2800\tp2\t50\t.\t3\t7\t5\n"
        "chrA\t7500\t8500\tp3\t80\t.\t3\t10\t8\n"
        "chrB\t1500\t2500\tp5\t30\t.\t3\t5\t3\n"
        "chrB\t4200\t4600\tp4\t20\t.\t3\t4\t2\n",
    "callers/ours-posterior-alone/results/alone.regions.broadPeak":
        "chrA\t1000\t3000\tfg1\t950\t.\t5\t3\t-1\n"
        "chrA\t4000\t4200\tfg2\t950\t.\t4\t1\t-1\n",
    "callers/ours-posterior-alone/results/alone/runs/chrA.regions.tsv":
        "chrA\t1000\t3000\tfg1\t900\t.\t0.9\t0.95\t5\n"
        "chrA\t4000\t4200\tfg2\t200\t.\t0.2\t0.95\t4\n",
    # Bins 5-14 (the first domain) and bin 20 listed at 0.95; every other bin
    # is below 0.01, chrB's result file is empty.
    "callers/ours-posterior-alone/results/alone/runs/chrA.result":
        "".join(f"{b}\t1\t0.95\t5\n" for b in [*range(5, 15), 20]),
    "callers/ours-posterior-alone/results/alone/runs/chrB.result": "",
    "callers/times.tsv": "caller\twall_s\tuser_s\tsys_s\tmax_rss_kb\tstatus\tcommand\n"
                         "macs2-alone\t2.50\t2.00\t0.10\t2048\t0\tmacs2 callpeak\n",
}


CHECKS = [0]


def check(failures, what, got, expected, tolerance=1e-9):
    CHECKS[0] += 1
    if got is None or abs(got - expected) > tolerance:
        failures.append(f"{what}: got {got}, expected {expected}")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, text in FILES.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        figures_path = os.path.join(folder, "figures.json")
        run = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), folder,
                              "--json", figures_path], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"evaluate.py failed (status {run.returncode}):\n{run.stderr}")
            return 1
        with open(figures_path) as f:
            figures = json.load(f)["figures"][0]

    macs2 = figures["macs2-alone"]
    # Called 4200 bp, 2100 of them in domains of 5000 bp.
    check(failures, "macs2 precision", macs2["precision"], 0.5)
    check(failures, "macs2 recall", macs2["recall"], 0.42)
    check(failures, "macs2 F1", macs2["f1"], 2 * 0.5 * 0.42 / 0.92)
    check(failures, "macs2 bp recall, strong", macs2["recall_bp_by"]["strong"], 0.8)
    check(failures, "macs2 bp recall, weak", macs2["recall_bp_by"]["weak"], 500 / 3000)
    check(failures, "macs2 bp recall, 1-10 kb", macs2["recall_bp_by"]["1-10 kb"], 0.42)
    CHECKS[0] += 1
    if macs2["recall_bp_by"]["10-100 kb"] is not None:
        failures.append("macs2 bp recall, 10-100 kb: a class without domains has no recall")
    # Only domain1 has half of its bp called; two calls overlap it.
    check(failures, "macs2 domains recalled", macs2["domains_recalled"], 1 / 3)
    check(failures, "macs2 calls per recalled domain", macs2["calls_per_recalled_domain"], 2)
    check(failures, "macs2 calls per recalled strong domain", macs2["calls_per_recalled_by"]["strong"], 2)
    CHECKS[0] += 1
    if macs2["calls_per_recalled_by"]["weak"] is not None:
        failures.append("macs2 calls per recalled weak domain: none is recalled, so there is no figure")
    # q-values 10, 5, 8, 3, 2: percentiles by linear interpolation, one call at the largest.
    spread = macs2["score_spread"]["qValue"]
    check(failures, "macs2 qValue 10th percentile", spread["p10"], 2.4)
    check(failures, "macs2 qValue median", spread["p50"], 5)
    check(failures, "macs2 qValue share at the largest", spread["at_max"], 0.2)
    # True calls score 10, 5, 3 and false ones 8, 2: four of six pairs ordered.
    check(failures, "macs2 AUC", macs2["auc"]["qValue"], 4 / 6)
    check(failures, "macs2 true calls", macs2["true_calls"], 3)
    check(failures, "macs2 false bp in CNV gains", macs2["false_bp_in_cnv"], 1000 / 2100)
    check(failures, "macs2 false bp in artefacts", macs2["false_bp_in_artefacts"], 400 / 2100)
    check(failures, "macs2 wall time", macs2["time"]["wall_s"], 2.5)

    ours = figures["ours-posterior-alone"]
    check(failures, "ours precision", ours["precision"], 2000 / 2200)
    check(failures, "ours recall", ours["recall"], 2000 / 5000)
    check(failures, "ours AUC of region P", ours["auc"]["region P"], 1.0)
    check(failures, "ours AUC of pValue", ours["auc"]["pValue"], 1.0)
    check(failures, "ours AUC of the tied score", ours["auc"]["score / 1000"], 0.5)
    # 11 bins at 0.95 (10 true); 64 at 0.005 (15 true: domain2 and domain3).
    check(failures, "ours bin ECE", ours["bin_ece"],
          (11 * abs(0.95 - 10 / 11) + 64 * abs(0.005 - 15 / 64)) / 75)
    table = ours["bin_reliability"]
    check(failures, "ours bins in the top class", table["weight"][9], 11)
    check(failures, "ours bins in the lowest class", table["weight"][0], 64)
    # Regions by bp: 2000 bp at P 0.9, all true; 200 bp at P 0.2, none true.
    check(failures, "ours region ECE", ours["region_ece"]["region P"], (2000 * 0.1 + 200 * 0.2) / 2200)

    for failure in failures:
        print("FAIL", failure)
    print(f"{CHECKS[0] - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

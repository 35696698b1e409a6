#!/usr/bin/python3
"""One table over the simulated scenarios, from each scenario's evaluate.py --json.

    bench/truth/scenario_table.py NAME=FIGURES.json [NAME=FIGURES.json ...] [--json FILE]

Each figure is the mean over the scenario's genomes (seeds). Markdown to
standard output; --json writes the figures of the tables.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from evaluate import fmt, mean  # noqa: E402

SAMPLES = ("alone", "control")
PEERS = ("chromhmm", "macs2")
NAMES = {"ours-domain": "ours", "chromhmm": "ChromHMM", "macs2": "macs2"}


def figure(per_seed, caller, *keys):
    values = []
    for seed in per_seed:
        value = seed.get(caller)
        for key in keys:
            value = value.get(key) if isinstance(value, dict) else None
        values.append(value)
    return mean(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenarios", nargs="+", metavar="NAME=FIGURES.json")
    parser.add_argument("--json", help="write the tables' figures here")
    arguments = parser.parse_args()
    rows = {}
    for item in arguments.scenarios:
        name, _, path = item.partition("=")
        try:
            with open(path) as f:
                rows[name] = json.load(f)["figures"]
        except (OSError, ValueError, KeyError) as error:
            sys.exit(f"scenario_table.py: {path}: {error}")

    lines, out = [], {}

    def table(title, header, body, text):
        lines.extend([f"#### {title}", "", text, "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)])
        lines.extend("| " + " | ".join(r) + " |" for r in body)
        lines.append("")

    body = []
    for name, seeds in rows.items():
        row, out[name] = [name], {}
        for sample in SAMPLES:
            f1 = {k: figure(seeds, f"{k}-{sample}", "f1") for k in ("ours-domain",) + PEERS}
            peers = [v for k, v in f1.items() if k != "ours-domain" and v is not None]
            best = max(peers) if peers else None
            margin = f1["ours-domain"] - best if f1["ours-domain"] is not None and best is not None else None
            out[name][sample] = {"f1": f1, "margin": margin,
                                 "precision": figure(seeds, f"ours-domain-{sample}", "precision"),
                                 "recall": figure(seeds, f"ours-domain-{sample}", "recall")}
            row += [fmt(f1[k]) for k in ("ours-domain",) + PEERS] + [fmt(margin, 3) if margin is None
                                                                     else f"{margin:+.3f}"]
        body.append(row)
    table("F1 by scenario", ["scenario"] + [h for s in SAMPLES for h in [f"{NAMES[k]} {s}" for k in ("ours-domain",) + PEERS]
                                            + [f"ours - best peer, {s}"]], body,
          "Base-pair F1 of the domain model (the workflow with 1 kb bins as README says), ChromHMM 2 "
          "states and macs2 --broad, treatment alone and with the control (-c).")

    body = []
    for name, seeds in rows.items():
        row = [name]
        for sample in SAMPLES:
            c = f"ours-domain-{sample}"
            row += [fmt(figure(seeds, c, "precision")), fmt(figure(seeds, c, "recall")),
                    fmt(figure(seeds, c, "calls"), 0), fmt(figure(seeds, c, "false_bp") and
                                                           figure(seeds, c, "false_bp") / 1e6, 1)]
        body.append(row)
    table("Ours: precision, recall, calls and false Mb", ["scenario"] + [f"{h} {s}" for s in SAMPLES for h in
          ("precision", "recall", "calls", "false Mb")], body,
          "The domain model's calls, treatment alone and with the control.")

    body = []
    for name, seeds in rows.items():
        row = [name]
        for k in ("ours-domain", "chromhmm", "macs2"):
            for sample in SAMPLES:
                row.append(fmt(figure(seeds, f"{k}-{sample}", "calls_per_recalled_domain"), 2))
        row += [fmt(figure(seeds, f"ours-domain-{s}", "calls_per_recalled_by", "0.3-3 Mb"), 2) for s in SAMPLES]
        body.append(row)
    table("Calls per recalled domain", ["scenario"] + [f"{NAMES[k]} {s}" for k in ("ours-domain", "chromhmm", "macs2")
                                                       for s in SAMPLES] + ["ours 0.3-3 Mb alone", "control"],
          body, "Mean calls overlapping a domain that has half of its bp called (goal: at most 1.5).")

    body = []
    for name, seeds in rows.items():
        row = [name]
        for k in ("ours-domain", "chromhmm"):
            for sample in SAMPLES:
                row.append(fmt(figure(seeds, f"{k}-{sample}", "bin_ece")))
        for sample in SAMPLES:
            c = f"ours-domain-{sample}"
            table_ = None
            for seed in seeds:
                t = (seed.get(c) or {}).get("bin_reliability")
                if t:
                    table_ = t if table_ is None else {key: [a + b for a, b in zip(table_[key], t[key])]
                                                       for key in t}
            row.append(fmt(table_["observed"][9] / table_["weight"][9]) if table_ and table_["weight"][9] else "–")
        body.append(row)
    table("Calibration of bin posteriors", ["scenario", "ECE ours alone", "ours control", "ChromHMM alone",
                                            "ChromHMM control", "ours: share true at P 0.9-1, alone", "control"],
          body, "Expected calibration error of the 200 bp bins' foreground probability (goal: at most 0.10 "
          "alone, 0.05 with a control), and how often a bin at P 0.9-1 is truly foreground.")

    body = []
    for name, seeds in rows.items():
        row = [name]
        for sample in SAMPLES:
            row += [fmt(figure(seeds, f"ours-domain-{sample}", "auc", s), 2) for s in ("region P", "score / 1000")]
            row.append(fmt(figure(seeds, f"chromhmm-{sample}", "auc", "mean posterior"), 2))
            row.append(fmt(figure(seeds, f"macs2-{sample}", "auc", "qValue"), 2))
        body.append(row)
    table("Ranking: ROC AUC of region scores, true against false calls",
          ["scenario"] + [f"{h} {s}" for s in SAMPLES for h in ("ours P", "ours score", "ChromHMM", "macs2 q")],
          body, "A call is true when half of its bp lie in domains (goal for ours: at least 0.85).")

    body = []
    for name, seeds in rows.items():
        row = [name]
        for sample in SAMPLES:
            for score in ("pValue", "score / 1000"):
                spread = [(s.get(f"ours-domain-{sample}") or {}).get("score_spread", {}).get(score) for s in seeds]
                spread = [v for v in spread if v]
                row.append(" / ".join(fmt(mean([v[k] for v in spread]), 1 if score == "pValue" else 2)
                                      for k in ("p10", "p50", "p90")) + f" ({fmt(mean([v['at_max'] for v in spread]), 2)})"
                           if spread else "–")
        body.append(row)
    table("Spread of our region scores", ["scenario", "pValue alone", "score/1000 alone", "pValue control",
                                           "score/1000 control"], body,
          "10th / 50th / 90th percentile over the calls (share of calls at the largest value).")
    print("\n".join(lines))
    if arguments.json:
        with open(arguments.json, "w") as f:
            json.dump(out, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()

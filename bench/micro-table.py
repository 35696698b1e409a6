#!/usr/bin/env python3
"""Prints the JSON output of tessel-benchmarks (--benchmark_out=FILE
--benchmark_out_format=json) as a markdown table: one row per benchmark, one
column per chain length; the sampler in ns per bin, the reader in MB/s (10^6
bytes) and records/s, the writer in ns per line."""
import json
import sys


def cell(name, run):
    if name.startswith("sampler/"):
        return "%.1f ns/bin" % (run["time_per_bin"] * 1e9)
    if name.startswith("reader/"):
        return "%.1f MB/s, %.2f M rec/s" % (run["bytes_per_second"] / 1e6, run["items_per_second"] / 1e6)
    if name.startswith("writer/") and "time_per_line" in run:
        return "%.0f ns/line" % (run["time_per_line"] * 1e9)
    return "%.3g %s" % (run["real_time"], run["time_unit"])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/micro-table.py BENCHMARKS.json")
    with open(sys.argv[1]) as f:
        report = json.load(f)
    rows, sizes = {}, []
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate":
            continue
        name = run["name"].removesuffix("/real_time")
        base, _, size = name.rpartition("/bins:")
        if size not in sizes:
            sizes.append(size)
        rows.setdefault(base, {})[size] = cell(base, run)
    print("| benchmark | " + " | ".join("%s bins" % size for size in sizes) + " |")
    print("|---|" + "---:|" * len(sizes))
    for base, cells in rows.items():
        print("| %s | %s |" % (base, " | ".join(cells.get(size, "") for size in sizes)))


if __name__ == "__main__":
    main()

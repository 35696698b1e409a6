#!/usr/bin/env python3
"""What each SLURM job on this machine really uses, seen from /proc: every
20 ms the memory of all processes whose environment holds the job's
SLURM_JOB_ID is summed (slurmstepd, SLURM's own, left out). Two sums: the
proportional set size (a page shared by several processes counted once, as a
site's memory limit counts it) and the resident set size (shared pages, and
those a fork has not yet copied, counted in every process: an upper bound).
Runs until SIGTERM or SIGINT, then writes one line per job: job id, peak PSS
and peak RSS in MB, seconds from first to last sight, and the processes at the
PSS peak with their MB. Needs root to read other processes' environment.

With --under PID the same for a local workflow: a job is each child of PID
(snakemake starts one a job) with everything below it, and a last line,
"all", sums PID and all below it: the whole run's memory at its peak.

    bench/job-usage.py > usage.txt &  ...  kill %1
    bench/job-usage.py --under "$(pgrep -n snakemake)" > usage.txt &  ...  kill %1
"""
import os
import signal
import sys
import time

INTERVAL = 0.02


def job_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as environment:
        for item in environment.read().split(b"\0"):
            if item.startswith(b"SLURM_JOB_ID="):
                return item[len(b"SLURM_JOB_ID="):].decode()
    return None


def name_pss_rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        name = dict(line.split(":", 1) for line in status if ":" in line)["Name"].strip()
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        fields = dict(line.split(":", 1) for line in rollup if line.endswith("kB\n"))
    return name, int(fields.get("Pss", "0 kB").split()[0]), int(fields.get("Rss", "0 kB").split()[0])


def parents():
    """pid -> parent pid of every process now."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                # The name in parentheses may hold spaces: the fields after it.
                found[pid] = stat.read().rsplit(")", 1)[1].split()[1]
        except (OSError, IndexError):
            continue
    return found


def local_jobs(under):
    """pid -> job (the child of `under` it descends from, or "all" for `under`
    itself) of the processes below `under`."""
    parent_of, jobs = parents(), {under: "all"}
    for pid in parent_of:
        chain = [pid]
        while chain[-1] in parent_of and chain[-1] != under and parent_of[chain[-1]] != under:
            chain.append(parent_of[chain[-1]])
        if chain[-1] != under and parent_of.get(chain[-1]) == under:
            jobs[pid] = chain[-1]
    return jobs


def sample(under=None):
    """job id -> [(process name, PSS kB, RSS kB)] at this moment."""
    local = local_jobs(under) if under else None
    jobs = {}
    for pid in (local if under else filter(str.isdigit, os.listdir("/proc"))):
        try:
            job = local[pid] if under else job_of(pid)
            if job is None:
                continue
            name, pss, rss = name_pss_rss_kb(pid)
        except (OSError, KeyError, ValueError):
            continue  # the process ended while it was read
        if name != "slurmstepd":
            jobs.setdefault(job, []).append((name, pss, rss))
    if under:
        jobs["all"] = [process for processes in jobs.values() for process in processes]
    return jobs


def main():
    under = None
    if sys.argv[1:2] == ["--under"] and len(sys.argv) == 3 and sys.argv[2].isdigit():
        under = sys.argv[2]
    elif len(sys.argv) > 1:
        sys.exit("usage: job-usage.py [--under PID]")
    peak, peak_rss, at_peak, first, last = {}, {}, {}, {}, {}

    def report(*_):
        for job in sorted(peak, key=lambda job: (job == "all", int(job) if job.isdigit() else 0)):
            processes = " ".join(f"{name}:{pss // 1024}" for name, pss, _ in at_peak[job])
            print(f"{job}\t{peak[job] / 1024:.0f}\t{peak_rss[job] / 1024:.0f}"
                  f"\t{last[job] - first[job]:.2f}\t{processes}")
        sys.stdout.flush()
        sys.exit(0)

    signal.signal(signal.SIGTERM, report)
    signal.signal(signal.SIGINT, report)
    while True:
        now = time.monotonic()
        for job, processes in sample(under).items():
            pss, rss = (sum(process[i] for process in processes) for i in (1, 2))
            first.setdefault(job, now)
            last[job] = now
            peak_rss[job] = max(rss, peak_rss.get(job, 0))
            if pss > peak.get(job, 0):
                peak[job], at_peak[job] = pss, processes
        time.sleep(INTERVAL)


if __name__ == "__main__":
    main()

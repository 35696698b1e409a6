"""What a run of the workflow says on the console: a refused configuration as
its one line, Snakemake's scheduling lines left out of a quiet run, and, at
the end of a run that made them, one line a sample naming its outputs. The
programs' own lines stay in the logs (<output>/<sample>/*.log); a failed job's
log is shown by the profiles' show-failed-logs."""
import gzip
import logging
import os
import re
import sys

# Snakemake's lines about its own planning and each job, which tell a user of
# a run nothing about the data: the start, the cores, the table of jobs
# (before the checkpoints have added most of them), each round of scheduling,
# each job's block, its time and its end, the progress, and where its own log
# went (always .snakemake/log/). A failed job's block, the errors and the
# warnings stay.
SCHEDULING = ("Building DAG of jobs...", "Using shell: ", "Provided cores: ", "Provided resources: ",
              "Rules claiming more threads will be scaled down.", "Job stats:", "Select jobs to execute...",
              "DAG of jobs will be updated after completion.", "Complete log: ")
JOB_LINES = re.compile(r"(?:local)?(?:rule|checkpoint) \S+:\n|\[\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\]$"
                       r"|Finished job \d+\.$|\d+ of \d+ steps \([^)]*\) done$|$")


def refuse(line):
    """Ends the run with one line on standard error and status 1, before any
    job. Snakemake reports an exception of the Snakefile (SystemExit too) as
    a traceback of the Snakefile's lines; this process has started nothing
    yet that needs to be ended."""
    sys.stdout.flush()
    print(line, file=sys.stderr, flush=True)
    os._exit(1)


class Planning(logging.Filter):
    def filter(self, record):
        message = record.getMessage()
        return not (message.startswith(SCHEDULING) or JOB_LINES.match(message))


def quiet_run(dry_run, shell_commands):
    """Leaves Snakemake's lines of planning and of each job off the console of
    a run, as long as it does not print the jobs' commands (--printshellcmds,
    which the SLURM profile sets, shows all of them); a dry run shows its
    plan, and Snakemake's log file keeps every line."""
    if dry_run or shell_commands:
        return
    for handler in logging.getLogger("snakemake.logging").handlers:
        if not isinstance(handler, logging.FileHandler):
            handler.addFilter(Planning())


def regions_in(bed):
    """The regions of a merged BED, compressed or not, its track line left out."""
    opener = gzip.open if bed.endswith(".gz") else open
    with opener(bed, "rt") as lines:
        return sum(1 for line in lines if not line.startswith("track "))


def sample_line(name, sample, outputs, folder):
    """The sample's line: its regions, the model that called them and its
    outputs, named within the output folder."""
    bed = next(path for path in outputs if ".regions.bed" in path and not path.endswith(".tbi"))
    shown = [os.path.relpath(path, folder) for path in outputs if not path.endswith(".tbi")]
    return (f"  {name}: {regions_in(bed)} regions ({sample.model} model, {sample.mode}): "
            f"{', '.join(path for path in shown if not path.endswith('.tsv'))}")


def report_outputs(samples, outputs_of, folder, report, others=()):
    """The lines of a run that ended well: one for each sample whose outputs
    are all there (a run with --until may have made none), one for each of
    the others (name, what it is, its outputs: the conditions and contrasts)
    whose outputs are, and the report."""
    made = {name: outputs_of(name) for name in samples}
    made = {name: outputs for name, outputs in made.items() if all(os.path.exists(path) for path in outputs)}
    others = [(name, what, outputs) for name, what, outputs in others if all(os.path.exists(p) for p in outputs)]
    if not made and not others:
        return
    lines = [f"The outputs, in {folder or '.'}/ (the logs: <sample>/*.log and <sample>/runs/):"]
    lines += [sample_line(name, samples[name], outputs, folder or ".") for name, outputs in made.items()]
    lines += [f"  {name} ({what}): " + ", ".join(os.path.relpath(path, folder or ".") for path in outputs
                                                  if not path.endswith(".tbi"))
              for name, what, outputs in others]
    if report and os.path.exists(report):
        lines.append(f"  report: {os.path.relpath(report, folder or '.')}")
    print("\n".join(lines), flush=True)

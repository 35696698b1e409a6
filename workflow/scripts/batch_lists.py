"""The lists step of a batched sample (its `script:`): from the sample's
chromosome list, the batch files of each batch for its program run and for
tesselregions, and the list of every result file for the bigWig, so that no
job names hundreds of thousands of files on its command line.

    <lists>/<k>.runs      tesseldomain --batch: chrom, result, region file;
                          tessel and tesselminus --batch: observations,
                          result, bins, region file, chrom
    <lists>/<k>.regions   tesselregions --batch: chrom, result and, for
                          posterior runs (whose regions are ranked by P),
                          the region file
    <lists>/bigwig.list   tesselregions --bigwig --batch: chrom, result, in
                          the order of the chromosome list

Batch k's run writes <batches>/<k>/<chrom>.result and
<chrom>.regions.tsv."""
import os

from batching import batches_of, bins_of
from binning_outputs import chromosome_lengths, observation_file


def run_line(program, observations, chrom, bins, result, regions):
    if program == "tesseldomain":
        return f"{chrom}\t{result}\t{regions}\n"
    return f"{observation_file(observations, chrom)}\t{result}\t{bins}\t{regions}\t{chrom}\n"


def write_lists(chromosome_list, bin_size, count, program, mode, observations, batches_folder, lists):
    lengths = chromosome_lengths(chromosome_list)
    bins = bins_of(lengths, bin_size)
    os.makedirs(lists, exist_ok=True)
    result_of = {}
    for k, batch in enumerate(batches_of(bins, count)):
        folder = os.path.join(batches_folder, str(k))
        with open(os.path.join(lists, f"{k}.runs"), "w") as runs, \
                open(os.path.join(lists, f"{k}.regions"), "w") as tracks:
            for chrom in batch:
                result = result_of[chrom] = os.path.join(folder, f"{chrom}.result")
                regions = os.path.join(folder, f"{chrom}.regions.tsv")
                runs.write(run_line(program, observations, chrom, bins[chrom], result, regions))
                tracks.write(f"{chrom}\t{result}" + (f"\t{regions}\n" if mode == "posterior" else "\n"))
    with open(os.path.join(lists, "bigwig.list"), "w") as listed:
        listed.writelines(f"{chrom}\t{result_of[chrom]}\n" for chrom in lengths)


if __name__ == "__main__":
    job = snakemake  # noqa: F821 (given by Snakemake)
    write_lists(job.input.chromosomes, job.params.bin_size, job.params.batches, job.params.program,
                job.params.mode, job.params.observations, job.params.batches_folder, job.output.lists)

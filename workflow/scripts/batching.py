"""A sample's chromosomes in batches: a genome of hundreds of thousands of
scaffolds runs in a fixed number of jobs, each a program run over a batch
file, instead of a job a scaffold.

The batches take the chromosomes in byte order of their names, the order of
the merged tracks (`LC_ALL=C sort`), each a contiguous stretch of that order,
so that the merged tracks are the batches' tracks one after another. A batch
is closed once it holds total / count bins: about the same bins each, and
never more batches than count."""


def bins_of(lengths, bin_size):
    """chrom -> bins: every bin that holds a part of the chromosome."""
    return {chrom: -(-length // bin_size) for chrom, length in lengths.items()}


def batches_of(bins, count):
    """The chromosomes of chrom -> bins in batches (lists of names, in byte
    order), or None where there are no more chromosomes than count: then each
    chromosome is a job of its own."""
    if len(bins) <= count:
        return None
    total = sum(bins.values())
    batches, batch, held = [], [], 0
    for chrom in sorted(bins):
        batch.append(chrom)
        held += bins[chrom]
        if held * count >= total:  # held >= total / count, in whole numbers
            batches.append(batch)
            batch, held = [], 0
    if batch:
        batches.append(batch)
    return batches

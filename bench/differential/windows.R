# Differential windows the way most users test broad marks: reads in 1 kb
# windows, low windows filtered, each window tested with edgeR's
# quasi-likelihood F-test or DESeq2's Wald test, and adjacent significant
# windows of one sign merged into regions.
#
#   Rscript windows.R edger|deseq2|edger-spikein GENOME.SIZES LIBRARY=CONDITION[=SPIKEIN] ...
#   Rscript windows.R edger-known GENOME.SIZES DOMAINS.BED LIBRARY=CONDITION ...
#
# Reads LIBRARY.counts from the working folder (chrom, window, count: one line
# a non-empty window; window k covers [1000 k, 1000 (k + 1))). The first
# condition named is the reference: a positive log fold change is more of the
# mark in the second. Writes there:
#   windows.tsv           every tested window (edger-known: domain): chrom, start, end,
#                         logFC, PValue, FDR
#   regions-0.01.bed, regions-0.05.bed, regions-0.10.bed
#                         the windows at FDR <= 1, 5 and 10 % merged where they
#                         touch and share their sign (edger-known: the domains at
#                         those levels): chrom, start, end, name,
#                         score (min(1000, -10 log10 of the smallest FDR)),
#                         strand (+ gained in the second condition, - lost),
#                         mean log2 fold change, -log10 of the smallest p-value,
#                         -log10 of the smallest FDR (broadPeak columns);
#                         regions-0.05.bed is the call set.
#
# Filter: a window is kept where its average log2 CPM over all libraries is at
# least log2(FILTER_FOLD) above the median window's (the global background:
# most windows hold no domain). Normalisation: TMM factors of 10 kb bins
# (the sums of ten windows), against composition bias; the same factors set
# DESeq2's size factors. edger-spikein scales each library by its spike-in
# reads instead (SPIKEIN, the library size; no TMM factors), as a user with
# spike-ins does. edger-known is no route a user has: it is told every domain's
# bounds (DOMAINS.BED, the simulation's truth) and tests each domain's reads as
# one feature, beside the rest of the genome in 10 kb bins (for the
# dispersions; not tested), BH over the domains: how much of the truth the
# depth lets a test find once the boundaries are known. Debian packages r-bioc-edger, r-bioc-deseq2, r-cran-statmod.

suppressPackageStartupMessages(library(edgeR))

WINDOW <- 1000L
BIN_WINDOWS <- 10L
FILTER_FOLD <- 1.2
LEVELS <- c(0.01, 0.05, 0.10)

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) < 4 || !(arguments[1] %in% c("edger", "deseq2", "edger-spikein", "edger-known"))) {
  stop("usage: Rscript windows.R edger|deseq2|edger-spikein|edger-known GENOME.SIZES [DOMAINS.BED] ",
       "LIBRARY=CONDITION[=SPIKEIN] ...", call. = FALSE)
}
method <- arguments[1]
sizes <- read.table(arguments[2], sep = "\t", col.names = c("chrom", "length"),
                    colClasses = c("character", "numeric"))
rest <- arguments[-(1:2)]
if (method == "edger-known") {
  domains <- read.table(rest[1], sep = "\t", comment.char = "#")[, 1:3]
  names(domains) <- c("chrom", "start", "end")
  rest <- rest[-1]
}
pairs <- strsplit(rest, "=", fixed = TRUE)
libraries <- vapply(pairs, `[`, "", 1)
condition <- factor(vapply(pairs, `[`, "", 2), levels = unique(vapply(pairs, `[`, "", 2)))
if (nlevels(condition) != 2) stop("windows.R: two conditions, got ", nlevels(condition), call. = FALSE)
spikein <- suppressWarnings(as.numeric(vapply(pairs, function(p) if (length(p) > 2) p[3] else NA_character_, "")))
if (method == "edger-spikein" && (anyNA(spikein) || any(spikein <= 0))) {
  stop("windows.R: edger-spikein needs LIBRARY=CONDITION=SPIKEIN with positive reads for every library",
       call. = FALSE)
}

# Every window of every chromosome, in order; a row a window.
windows <- sizes$length %/% WINDOW + (sizes$length %% WINDOW > 0)
offset <- c(0, cumsum(windows))[seq_along(windows)]
names(offset) <- sizes$chrom
chrom <- rep(sizes$chrom, windows)
start <- unlist(lapply(windows, function(n) (seq_len(n) - 1) * WINDOW))
end <- pmin(start + WINDOW, rep(sizes$length, windows))
counts <- matrix(0L, nrow = length(chrom), ncol = length(libraries), dimnames = list(NULL, libraries))
for (k in seq_along(libraries)) {
  table <- read.table(paste0(libraries[k], ".counts"), sep = "\t",
                      colClasses = c("character", "integer", "integer"))
  last <- windows[match(table[[1]], sizes$chrom)] - 1
  if (anyNA(last) || any(table[[2]] < 0)) {
    stop("windows.R: ", libraries[k], ".counts names a chromosome or window off the genome", call. = FALSE)
  }
  # A fragment's centre past the chromosome's end (a read at its very end)
  # counts in its last window.
  row <- offset[table[[1]]] + pmin(table[[2]], last) + 1
  summed <- tapply(table[[3]], row, sum)
  counts[as.integer(names(summed)), k] <- as.integer(summed)
}
library_size <- colSums(counts)

# TMM on 10 kb bins: the windows' sums, bins not crossing chromosomes.
bin <- rep(seq_along(windows), windows) * 1e9 + unlist(lapply(windows, function(n) (seq_len(n) - 1) %/% BIN_WINDOWS))
binned <- rowsum(counts, bin, reorder = FALSE)
factors <- calcNormFactors(DGEList(binned, lib.size = library_size))$samples$norm.factors

abundance <- aveLogCPM(counts, lib.size = library_size)
keep <- abundance >= median(abundance) + log2(FILTER_FOLD)
message(sprintf("windows.R: %d of %d windows kept (average log2 CPM >= %.3f); TMM factors %s",
                sum(keep), length(keep), median(abundance) + log2(FILTER_FOLD),
                paste(sprintf("%.3f", factors), collapse = " ")))
design <- model.matrix(~condition)

# The filter above is the same for both scalings: only the test's scale differs.
if (method == "edger-spikein") {
  library_size <- spikein
  factors <- rep(1, length(libraries))
}

# edgeR's quasi-likelihood test of each row of `rows` (a count matrix):
# log2 fold changes and p-values.
edger_test <- function(rows) {
  y <- DGEList(rows, lib.size = library_size, norm.factors = factors)
  y <- estimateDisp(y, design)
  tested <- glmQLFTest(glmQLFit(y, design, robust = TRUE), coef = 2)$table
  list(logFC = tested$logFC, p = tested$PValue)
}

# DESeq2's Wald test with the same scale; its own adjusted p-values, with its
# independent filtering, as a user of DESeq2 reads them.
deseq2_test <- function(rows) {
  suppressPackageStartupMessages(library(DESeq2))
  samples <- data.frame(condition = condition, row.names = libraries)
  dds <- DESeqDataSetFromMatrix(rows, samples, ~condition)
  scale <- library_size * factors
  sizeFactors(dds) <- scale / exp(mean(log(scale)))
  dds <- DESeq(dds, quiet = TRUE)
  tested <- results(dds, name = resultsNames(dds)[2])
  # Windows that DESeq2 leaves without a p-value (outliers, all zero) are not
  # significant.
  list(logFC = ifelse(is.na(tested$log2FoldChange), 0, tested$log2FoldChange),
       p = ifelse(is.na(tested$pvalue), 1, tested$pvalue), fdr = ifelse(is.na(tested$padj), 1, tested$padj))
}

# Each domain's windows (those whose centre lies in it) as one feature, the
# other windows in their 10 kb bins; the domains' rows of the test.
known_domains <- function() {
  if (!all(domains$chrom %in% sizes$chrom)) {
    stop("windows.R: ", rest[1], " names a chromosome off the genome", call. = FALSE)
  }
  feature <- paste0("b", bin)
  first <- ceiling((domains$start - WINDOW / 2) / WINDOW)
  last <- ceiling((domains$end - WINDOW / 2) / WINDOW) - 1
  for (i in seq_len(nrow(domains))) {
    if (last[i] >= first[i]) feature[offset[domains$chrom[i]] + (first[i]:last[i]) + 1] <- paste0("d", i)
  }
  featured <- rowsum(counts, feature, reorder = FALSE)
  tested <- edger_test(featured)
  index <- match(paste0("d", seq_len(nrow(domains))), rownames(featured))
  found <- !is.na(index)
  out <- data.frame(chrom = domains$chrom[found], start = as.integer(domains$start[found]),
                    end = as.integer(domains$end[found]), logFC = tested$logFC[index[found]],
                    PValue = tested$p[index[found]], stringsAsFactors = FALSE)
  out$FDR <- p.adjust(out$PValue, method = "BH")
  out
}

if (method == "edger-known") {
  kept <- known_domains()
} else {
  tested <- if (method == "deseq2") deseq2_test(counts[keep, , drop = FALSE]) else edger_test(counts[keep, , drop = FALSE])
  kept <- data.frame(chrom = chrom[keep], start = as.integer(start[keep]), end = as.integer(end[keep]),
                     logFC = tested$logFC, PValue = tested$p,
                     FDR = if (method == "deseq2") tested$fdr else p.adjust(tested$p, method = "BH"),
                     stringsAsFactors = FALSE)
}
write.table(kept, "windows.tsv", sep = "\t", quote = FALSE, row.names = FALSE)

merge_windows <- function(level) {
  s <- kept[kept$FDR <= level, ]
  if (nrow(s) == 0) {
    return(data.frame(chrom = character(), start = numeric(), end = numeric(), strand = character(),
                      logFC = numeric(), p = numeric(), q = numeric()))
  }
  sign <- ifelse(s$logFC > 0, "+", "-")
  n <- nrow(s)
  new <- c(TRUE, s$chrom[-1] != s$chrom[-n] | s$start[-1] != s$end[-n] | sign[-1] != sign[-n])
  group <- cumsum(new)
  data.frame(chrom = s$chrom[new], start = s$start[new], end = tapply(s$end, group, max),
             strand = sign[new], logFC = tapply(s$logFC, group, mean),
             p = tapply(s$PValue, group, min), q = tapply(s$FDR, group, min), stringsAsFactors = FALSE)
}

known_regions <- function(level) {
  s <- kept[kept$FDR <= level, ]
  data.frame(chrom = s$chrom, start = s$start, end = s$end, strand = ifelse(s$logFC > 0, "+", "-"),
             logFC = s$logFC, p = s$PValue, q = s$FDR, stringsAsFactors = FALSE)
}

for (level in LEVELS) {
  r <- if (method == "edger-known") known_regions(level) else merge_windows(level)
  # -log10 of 0 as the largest finite figure R prints.
  minus_log10 <- function(x) pmin(-log10(pmax(x, 1e-300)), 300)
  out <- data.frame(r$chrom, sprintf("%.0f", r$start), sprintf("%.0f", r$end), sprintf("%s_%d", method, seq_len(nrow(r))),
                    as.integer(pmin(1000, round(10 * minus_log10(r$q)))), r$strand,
                    sprintf("%.4f", r$logFC), sprintf("%.4f", minus_log10(r$p)), sprintf("%.4f", minus_log10(r$q)))
  write.table(out, sprintf("regions-%.2f.bed", level), sep = "\t", quote = FALSE,
              row.names = FALSE, col.names = FALSE)
  message(sprintf("windows.R: FDR <= %.2f: %d tested rows, %d regions", level, sum(kept$FDR <= level), nrow(r)))
}

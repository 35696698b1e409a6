# Differential windows the way most users test broad marks: reads in 1 kb
# windows, low windows filtered, each window tested with edgeR's
# quasi-likelihood F-test or DESeq2's Wald test, and adjacent significant
# windows of one sign merged into regions.
#
#   Rscript windows.R edger|deseq2|edger-spikein GENOME.SIZES LIBRARY=CONDITION[=SPIKEIN] ...
#
# Reads LIBRARY.counts from the working folder (chrom, window, count: one line
# a non-empty window; window k covers [1000 k, 1000 (k + 1))). The first
# condition named is the reference: a positive log fold change is more of the
# mark in the second. Writes there:
#   windows.tsv           every tested window: chrom, start, end, logFC, PValue, FDR
#   regions-0.01.bed, regions-0.05.bed, regions-0.10.bed
#                         the windows at FDR <= 1, 5 and 10 % merged where they
#                         touch and share their sign: chrom, start, end, name,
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
# spike-ins does. Debian packages r-bioc-edger, r-bioc-deseq2, r-cran-statmod.

suppressPackageStartupMessages(library(edgeR))

WINDOW <- 1000L
BIN_WINDOWS <- 10L
FILTER_FOLD <- 1.2
LEVELS <- c(0.01, 0.05, 0.10)

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) < 4 || !(arguments[1] %in% c("edger", "deseq2", "edger-spikein"))) {
  stop("usage: Rscript windows.R edger|deseq2|edger-spikein GENOME.SIZES LIBRARY=CONDITION[=SPIKEIN] ...",
       call. = FALSE)
}
method <- arguments[1]
sizes <- read.table(arguments[2], sep = "\t", col.names = c("chrom", "length"),
                    colClasses = c("character", "numeric"))
pairs <- strsplit(arguments[-(1:2)], "=", fixed = TRUE)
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

if (method != "deseq2") {
  y <- DGEList(counts[keep, , drop = FALSE], lib.size = library_size, norm.factors = factors)
  y <- estimateDisp(y, design)
  fit <- glmQLFit(y, design, robust = TRUE)
  tested <- glmQLFTest(fit, coef = 2)$table
  log_fc <- tested$logFC
  p <- tested$PValue
} else {
  suppressPackageStartupMessages(library(DESeq2))
  samples <- data.frame(condition = condition, row.names = libraries)
  dds <- DESeqDataSetFromMatrix(counts[keep, , drop = FALSE], samples, ~condition)
  scale <- library_size * factors
  sizeFactors(dds) <- scale / exp(mean(log(scale)))
  dds <- DESeq(dds, quiet = TRUE)
  tested <- results(dds, name = resultsNames(dds)[2])
  log_fc <- tested$log2FoldChange
  # Windows that DESeq2 leaves without a p-value (outliers, all zero) are not
  # significant.
  p <- ifelse(is.na(tested$pvalue), 1, tested$pvalue)
  log_fc[is.na(log_fc)] <- 0
}
fdr <- p.adjust(p, method = "BH")
if (method == "deseq2") {
  # DESeq2's own adjusted p-values, with its independent filtering, as a
  # user of DESeq2 reads them.
  fdr <- ifelse(is.na(tested$padj), 1, tested$padj)
}

kept <- data.frame(chrom = chrom[keep], start = as.integer(start[keep]), end = as.integer(end[keep]), logFC = log_fc,
                   PValue = p, FDR = fdr, stringsAsFactors = FALSE)
write.table(kept, "windows.tsv", sep = "\t", quote = FALSE, row.names = FALSE)

merge_windows <- function(level) {
  s <- kept[kept$FDR <= level, ]
  if (nrow(s) == 0) return(s[0, ])
  sign <- ifelse(s$logFC > 0, "+", "-")
  n <- nrow(s)
  new <- c(TRUE, s$chrom[-1] != s$chrom[-n] | s$start[-1] != s$end[-n] | sign[-1] != sign[-n])
  group <- cumsum(new)
  data.frame(chrom = s$chrom[new], start = s$start[new], end = tapply(s$end, group, max),
             strand = sign[new], logFC = tapply(s$logFC, group, mean),
             p = tapply(s$PValue, group, min), q = tapply(s$FDR, group, min), stringsAsFactors = FALSE)
}

for (level in LEVELS) {
  r <- merge_windows(level)
  # -log10 of 0 as the largest finite figure R prints.
  minus_log10 <- function(x) pmin(-log10(pmax(x, 1e-300)), 300)
  out <- data.frame(r$chrom, sprintf("%.0f", r$start), sprintf("%.0f", r$end), sprintf("%s_%d", method, seq_len(nrow(r))),
                    as.integer(pmin(1000, round(10 * minus_log10(r$q)))), r$strand,
                    sprintf("%.4f", r$logFC), sprintf("%.4f", minus_log10(r$p)), sprintf("%.4f", minus_log10(r$q)))
  write.table(out, sprintf("regions-%.2f.bed", level), sep = "\t", quote = FALSE,
              row.names = FALSE, col.names = FALSE)
  message(sprintf("windows.R: FDR <= %.2f: %d windows, %d regions", level, sum(kept$FDR <= level), nrow(r)))
}

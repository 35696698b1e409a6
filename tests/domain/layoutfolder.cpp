// Writes a folder as tesselbin --control-counts writes it from a layout: each
// chromosome's bins with a mean of treatment and control reads a bin, and
// stretches where either mean is multiplied. Treatment counts are negative
// binomial of the size given, control counts Poisson.
//   layoutfolder LAYOUT DIR
// LAYOUT, one statement a line:
//   bin_size N | seed N | size X
//   chrom NAME BINS TREATMENT_MEAN CONTROL_MEAN   (a control mean of 0: no control file)
//   stretch NAME FROM TO TREATMENT_FACTOR CONTROL_FACTOR   (bins FROM .. TO - 1)
// writes DIR/summary.tsv, DIR/chrom.sizes, and for each chromosome
// DIR/<name>.txt, DIR/<name>.control.txt and DIR/<name>.truth (the bins
// whose treatment factor exceeds their control factor, one a line).
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Chromosome {
  std::string name;
  long bins;
  double treatment, control;
  std::vector<double> treatmentFactor, controlFactor;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: layoutfolder LAYOUT DIR\n", stderr);
    return 2;
  }
  std::ifstream layout(argv[1]);
  const std::string dir = argv[2];
  long binSize = 1000;
  unsigned long seed = 1;
  double size = 10;
  std::vector<Chromosome> chromosomes;
  for (std::string line; std::getline(layout, line);) {
    std::istringstream in(line);
    std::string what;
    if (!(in >> what)) continue;
    if (what == "bin_size") in >> binSize;
    else if (what == "seed") in >> seed;
    else if (what == "size") in >> size;
    else if (what == "chrom") {
      Chromosome c;
      in >> c.name >> c.bins >> c.treatment >> c.control;
      c.treatmentFactor.assign(static_cast<size_t>(c.bins), 1.0);
      c.controlFactor.assign(static_cast<size_t>(c.bins), 1.0);
      chromosomes.push_back(c);
    } else if (what == "stretch") {
      std::string name;
      long from, to;
      double t, c;
      in >> name >> from >> to >> t >> c;
      for (Chromosome& chromosome : chromosomes)
        if (chromosome.name == name)
          for (long i = from; i < to && i < chromosome.bins; ++i) {
            chromosome.treatmentFactor[static_cast<size_t>(i)] *= t;
            chromosome.controlFactor[static_cast<size_t>(i)] *= c;
          }
    } else {
      std::fprintf(stderr, "layoutfolder: unknown statement %s\n", what.c_str());
      return 2;
    }
  }
  std::mt19937_64 generator(seed);
  const auto file = [&](const std::string& name) { return std::fopen((dir + "/" + name).c_str(), "w"); };
  std::FILE* summary = file("summary.tsv");
  std::FILE* sizes = file("chrom.sizes");
  if (!summary || !sizes) return 1;
  std::fprintf(summary, "what\tof\tvalue\nbin_size\t.\t%ld\n", binSize);
  for (const Chromosome& c : chromosomes) {
    std::fprintf(sizes, "%s\t%ld\n", c.name.c_str(), c.bins * binSize);
    std::FILE* treatment = file(c.name + ".txt");
    std::FILE* control = c.control > 0 ? file(c.name + ".control.txt") : nullptr;
    std::FILE* truth = file(c.name + ".truth");
    if (!treatment || !truth || (c.control > 0 && !control)) return 1;
    for (long i = 0; i < c.bins; ++i) {
      const double tf = c.treatmentFactor[static_cast<size_t>(i)], cf = c.controlFactor[static_cast<size_t>(i)];
      const double mean = c.treatment * tf;
      int t = 0;
      if (mean > 0) {
        std::gamma_distribution<double> gamma(size, mean / size);
        t = std::poisson_distribution<int>(gamma(generator))(generator);
      }
      if (t != 0) std::fprintf(treatment, "%ld\t%d\n", i, t);
      if (control) {
        const int k = c.control * cf > 0 ? std::poisson_distribution<int>(c.control * cf)(generator) : 0;
        if (k != 0) std::fprintf(control, "%ld\t%d\n", i, k);
      }
      if (tf > cf) std::fprintf(truth, "%ld\n", i);
    }
    if (std::fclose(treatment) || std::fclose(truth) || (control && std::fclose(control))) return 1;
  }
  return std::fclose(summary) == 0 && std::fclose(sizes) == 0 ? 0 : 1;
}

// Writes a folder as tesselbin --control-counts writes it, for chains of the
// domain model simulated from known values: bin 0 background, then the enter
// and stay probabilities; a control of Poisson counts around a level that
// steps along each chromosome (2, then a gain of 4, then 3 reads a bin), and
// treatment counts that are negative binomial around the level times the
// state's scale, with one size for both states.
//   simulatedomain SEED BINS CHROMOSOMES ENTER STAY SCALE0 SCALE1 SIZE DIR
// writes DIR/summary.tsv (bin size 200), DIR/chrom.sizes, and for each
// chromosome c1, c2, ... DIR/<c>.txt, DIR/<c>.control.txt and DIR/<c>.truth
// (the foreground bins, one a line).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fputs("usage: simulatedomain SEED BINS CHROMOSOMES ENTER STAY SCALE0 SCALE1 SIZE DIR\n", stderr);
    return 2;
  }
  std::mt19937_64 generator(std::strtoull(argv[1], nullptr, 10));
  const long bins = std::strtol(argv[2], nullptr, 10);
  const int chromosomes = std::atoi(argv[3]);
  const double enter = std::atof(argv[4]), stay = std::atof(argv[5]);
  const double scale[2] = {std::atof(argv[6]), std::atof(argv[7])};
  const double size = std::atof(argv[8]);
  const std::string dir = argv[9];
  const auto file = [&](const std::string& name) { return std::fopen((dir + "/" + name).c_str(), "w"); };
  std::FILE* summary = file("summary.tsv");
  std::FILE* sizes = file("chrom.sizes");
  if (!summary || !sizes) return 1;
  std::fputs("what\tof\tvalue\nbin_size\t.\t200\n", summary);
  std::bernoulli_distribution enters(enter), stays(stay);
  for (int c = 1; c <= chromosomes; ++c) {
    const std::string name = "c" + std::to_string(c);
    std::fprintf(sizes, "%s\t%ld\n", name.c_str(), bins * 200);
    std::FILE* treatment = file(name + ".txt");
    std::FILE* control = file(name + ".control.txt");
    std::FILE* truth = file(name + ".truth");
    if (!treatment || !control || !truth) return 1;
    int state = 0;
    for (long i = 0; i < bins; ++i) {
      if (i > 0) state = state == 0 ? (enters(generator) ? 1 : 0) : (stays(generator) ? 1 : 0);
      const double level = i < bins / 3 ? 2.0 : i < bins / 2 ? 4.0 : 3.0;
      const int c0 = std::poisson_distribution<int>(level)(generator);
      std::gamma_distribution<double> gamma(size, scale[state] * level / size);
      const int t = std::poisson_distribution<int>(gamma(generator))(generator);
      if (t != 0) std::fprintf(treatment, "%ld\t%d\n", i, t);
      if (c0 != 0) std::fprintf(control, "%ld\t%d\n", i, c0);
      if (state == 1) std::fprintf(truth, "%ld\n", i);
    }
    if (std::fclose(treatment) || std::fclose(control) || std::fclose(truth)) return 1;
  }
  return std::fclose(summary) == 0 && std::fclose(sizes) == 0 ? 0 : 1;
}

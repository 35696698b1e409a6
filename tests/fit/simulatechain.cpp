// Writes observation files of chains simulated from known parameters: bin 0
// background, then enter and stay probabilities between the two states, and
// per bin a Poisson count (count) or the difference of two Poisson counts
// (difference) at the state's rates. Only bins with a nonzero value are written.
//   simulatechain count SEED BINS ENTER STAY BACKGROUND FOREGROUND FILE
//   simulatechain difference SEED BINS ENTER STAY BACKGROUND FIRST SECOND FILE
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  const std::string model = argc > 1 ? argv[1] : "";
  const bool counts = model == "count";
  if (!(counts && argc == 9) && !(model == "difference" && argc == 10)) {
    std::fputs("usage: simulatechain count SEED BINS ENTER STAY BACKGROUND FOREGROUND FILE\n"
               "       simulatechain difference SEED BINS ENTER STAY BACKGROUND FIRST SECOND FILE\n",
               stderr);
    return 2;
  }
  std::mt19937_64 generator(std::strtoull(argv[2], nullptr, 10));
  const long bins = std::strtol(argv[3], nullptr, 10);
  const double enter = std::atof(argv[4]), stay = std::atof(argv[5]), background = std::atof(argv[6]);
  const double first = std::atof(argv[7]), second = counts ? 0 : std::atof(argv[8]);
  std::FILE* out = std::fopen(argv[counts ? 8 : 9], "w");
  if (out == nullptr) return 1;
  std::bernoulli_distribution enters(enter), stays(stay);
  std::poisson_distribution<int> backgroundCount(background), firstCount(first);
  std::poisson_distribution<int> secondCount(counts ? 1.0 : second);
  int state = 0;
  for (long i = 0; i < bins; ++i) {
    if (i > 0) state = state == 0 ? (enters(generator) ? 1 : 0) : (stays(generator) ? 1 : 0);
    int value;
    if (counts)
      value = state == 0 ? backgroundCount(generator) : firstCount(generator);
    else if (state == 0)
      value = backgroundCount(generator) - backgroundCount(generator);
    else
      value = firstCount(generator) - secondCount(generator);
    if (value != 0) std::fprintf(out, "%ld\t%d\n", i, value);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

// tessel-makeinput: writes a generated observation file and the parameter files
// that match it, for the whole-run measurements.
#include "inputs.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>


namespace {

// Generates benchmark input from a variant name, a bin count and a file name. main checks the
// first two before it writes anything, so a bad call ends with status 2 and leaves no files
// behind. The observation file is written first and its summary kept for the closing report; the
// parameter files then take the same name plus a program suffix.
void usage() {
  std::printf("usage: tessel-makeinput VARIANT BINS OBSERVATIONFILE\n"
              "       tessel-makeinput --bin-size\n"
              "variants: %s\n"
              "Writes OBSERVATIONFILE and, for each program that reads the variant,\n"
              "OBSERVATIONFILE.tessel.params and OBSERVATIONFILE.tesselminus.params;\n"
              "--bin-size prints the bin size the parameter files are written for.\n",
              variantNames().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--bin-size") == 0) {
    std::printf("%d\n", InputBinSize);
    return 0;
  }
  if (argc != 4) {
    usage();
    return 2;
  }
  const InputVariant* variant = findVariant(argv[1]);
  if (variant == nullptr) {
    std::printf("Unknown variant %s (variants: %s)\n", argv[1], variantNames().c_str());
    return 2;
  }
  int32_t bins = 0;
  const char* binsEnd = argv[2] + std::strlen(argv[2]);
  // The end pointer catches trailing text such as 12x. A number too large for 32 bits is consumed
  // to its end but leaves bins at 0, as does an empty argument, so the test below 1 refuses both.
  if (std::from_chars(argv[2], binsEnd, bins).ptr != binsEnd || bins < 1) {
    std::printf("Invalid bin count %s: must be an integer from 1 to 2147483647\n", argv[2]);
    return 2;
  }
  const std::string name = argv[3];

  const InputSummary summary = writeObservationFile(name, *variant, bins);
  for (const char* program : {"tessel", "tesselminus"}) {
    const std::vector<double> values = parameterValues(*variant, program);
    // An empty list means that this program gets no parameter file for the variant.
    if (!values.empty()) writeParameterFile(name + "." + program + ".params", values);
  }
  std::printf("%s: %s, %d bins, %lld records (%.2f %% of the bins), %lld bytes, %.2f %% foreground\n",
              name.c_str(), variant->name, bins, static_cast<long long>(summary.records),
              100.0 * static_cast<double>(summary.records) / bins, static_cast<long long>(summary.bytes),
              100.0 * static_cast<double>(summary.foregroundBins) / bins);
  return 0;
}

// Generated observation and parameter files for the benchmarks.
#include "inputs.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>


// The result points into the static InputVariants table, so it stays valid throughout the run and
// is not to be freed.
const InputVariant* findVariant(std::string_view name) {
  for (const InputVariant& variant : InputVariants)
    if (name == variant.name) return &variant;
  return nullptr;
}

std::string variantNames() {
  std::string names;
  for (const InputVariant& variant : InputVariants) {
    if (!names.empty()) names += ' ';
    names += variant.name;
  }
  return names;
}

namespace {

// Moves the caller's state on by a constant and mixes a copy of it, so repeated calls give
// different words even from a small seed. The unsigned arithmetic wraps modulo 2^64 by design of
// the generator.
uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// k must be from 1 to 63: a k of 0 would shift right by 64, which is undefined for a 64-bit value.
uint64_t rotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

[[noreturn]] void cannotWrite(const std::string& name) {
  std::printf("Unable to write input file %s\n", name.c_str());
  std::exit(1);
}

// Output through one large buffer: a file of 10^8 bins takes a few hundred
// write calls.
class FileWriter {
 public:
  explicit FileWriter(const std::string& name)
      : name_(name), file_(std::fopen(name.c_str(), "wb")), buffer_(size_t(1) << 20) {
    if (file_ == nullptr) cannotWrite(name_);
  }
  // After an explicit close, file_ is null and this does nothing.
  ~FileWriter() { close(); }
  void text(std::string_view text) {
    for (char c : text) put(c);
  }
  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  void number(int64_t value) {
    // An int64_t takes at most 20 characters, 19 digits and a sign, so with 24 free to_chars
    // cannot run out of room and its error code needs no check.
    if (buffer_.size() - used_ < 24) flush();
    char* start = buffer_.data();
    used_ = static_cast<size_t>(std::to_chars(start + used_, start + buffer_.size(), value).ptr - start);
  }
  // Counts what is still in the buffer too, so the total is the same before and after a flush or
  // close.
  int64_t bytes() const { return written_ + static_cast<int64_t>(used_); }
  void close() {
    if (file_ == nullptr) return;
    flush();
    // fclose writes out what the C library still holds, so a full disk may show only here.
    if (std::fclose(file_) != 0) cannotWrite(name_);
    file_ = nullptr;
  }

 private:
  void flush() {
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) cannotWrite(name_);
    written_ += static_cast<int64_t>(used_);
    used_ = 0;
  }
  std::string name_;
  std::FILE* file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int64_t written_ = 0;
};

}  // namespace

InputRandom::InputRandom(uint64_t seed) {
  // The generator would stay at zero forever from four zero words; successive splitmix64 outputs
  // are never all zero, whatever the seed.
  for (uint64_t& word : s_) word = splitmix64(seed);
}

uint64_t InputRandom::next() {
  // The result and t both come from s_[1] as it was before the step, so they must be taken before
  // the exclusive-ors change it.
  const uint64_t result = rotateLeft(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotateLeft(s_[3], 45);
  return result;
}

// Entry k of cdf_ is the probability of a count up to k. Each term follows from the one before:
// for rate 5 the first is exp(-5) = 0.0067, the next 0.0067 * 5 / 1 = 0.0337, so cdf_ begins
// 0.0067, 0.0404.
PoissonDraw::PoissonDraw(double rate) {
  // Up to the count where the remaining tail no longer changes a double near 1.
  double term = std::exp(-rate);
  double sum = term;
  cdf_.push_back(sum);
  // Terms grow until k reaches the rate, so a tiny term before that must not end the table; past
  // it, a tiny term means the tail is negligible. The sum may stop just short of 1 through
  // rounding, which countAt covers by stopping at the last entry.
  for (int32_t k = 1; sum < 1.0 && (k < rate || term > 1e-18); ++k) {
    term *= rate / k;
    sum += term;
    cdf_.push_back(sum);
  }
}

InputSummary writeObservationFile(const std::string& name, const InputVariant& variant, int32_t bins) {
  FileWriter out(name);
  out.text(variant.differences ? "bin\tdifference\n" : "bin\tcount\n");
  InputSummary summary;
  // generateRecords passes on nonzero bins only, so records counts those, while foregroundBins
  // also includes foreground bins whose value is zero.
  summary.foregroundBins = generateRecords(variant, bins, [&](int32_t bin, int32_t value) {
    out.number(bin);
    out.put('\t');
    out.number(value);
    out.put('\n');
    ++summary.records;
  });
  out.close();
  summary.bytes = out.bytes();
  return summary;
}

std::vector<double> parameterValues(const InputVariant& variant, std::string_view program) {
  const double n = InputEnterNumerator;
  const double width = 2000;  // positions; capped to 800, so 4 bins of InputBinSize
  if (program == "tessel") {
    if (variant.differences) return {};
    // lambdaBackground = P1 / 2790, lambdaForeground = P2 / P3, multiplier 1.
    return {variant.backgroundRate * ScaleDivisor, variant.foregroundRate * n, n, width, 0, 1};
  }
  if (program == "tesselminus") {
    // Rates per million: first = P2 / 1e6 / P1, second = P3 / 1e6 / P1,
    // background = P4 / 1e6 / 2790, with P6 = 1.
    const double second = variant.differences ? variant.secondForegroundRate : variant.backgroundRate;
    // The factors undo the program's divisions: a foreground rate of 5 gives 5 * 10 * 1e6 = 5e7,
    // and 5e7 / 1e6 / 10 is 5 again. The order of the values is the order of the file's lines.
    return {n, variant.foregroundRate * n * 1e6, second * n * 1e6, variant.backgroundRate * ScaleDivisor * 1e6,
            0, 1, width};
  }
  return {};
}

void writeParameterFile(const std::string& name, const std::vector<double>& values) {
  FileWriter out(name);
  for (double value : values) {
    char text[32];
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
    // so 32 are enough and no precision is lost in the file.
    out.text(std::string_view(text, static_cast<size_t>(std::to_chars(text, text + sizeof(text), value).ptr - text)));
    out.put('\n');
  }
  out.close();
}

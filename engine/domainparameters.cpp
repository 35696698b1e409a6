// Reading and writing the domain model's named values.
#include "domainparameters.hpp"

#include "domain.hpp"
#include "numbers.hpp"
#include "refusal.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tessel {

namespace {

// Seventeen significant digits bring a double back exactly when the text is read with correct
// rounding, so the file keeps the fitted values. The longest text, such as
// -1.7976931348623157e+308, has 24 characters and fits the buffer with its terminator.
std::string numberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

struct Field {
  const char* name;
  const char* what;
};

// The position of an entry is its identity: domainParameterText lists its values in this order,
// and the switch in parseDomainParameters takes these indices as its cases. An entry inserted or
// moved here needs the same change in both places.
constexpr std::array<Field, 15> Fields{{
    {"model", "the model of this file: domain (tesseldomain)"},
    {"bin_size", "positions a bin"},
    {"background", "where the background level comes from: control (its counts) or treatment (its own wide median)"},
    {"level_small_window", "positions: the control's mean over this window centred on the bin (control)"},
    {"level_large_window", "positions: and over this one; the larger of the two is the level (control)"},
    {"level_block", "positions: the treatment's mean in blocks of this width (treatment)"},
    {"level_median_window", "positions: the median of the block means over this window is the level (treatment)"},
    {"level_floor", "no level below this many reads a bin of its source (a tenth of the genome's mean)"},
    {"size", "negative binomial size of every count, variance = mean + mean^2 / size"},
    {"background_scale", "background: mean treatment reads a bin per read a bin of level"},
    {"foreground_scale", "foreground, its stronger part: the same; its ratio to background_scale is the enrichment"},
    {"weak_scale", "foreground, its weaker part: the same"},
    {"weak_share", "share of the foreground's bins in its weaker part"},
    {"enter", "probability that a background bin is followed by a foreground bin"},
    {"stay", "probability that a foreground bin is followed by a foreground bin"},
}};

int64_t binsOf(int64_t positions, int32_t binSize) {
  // Adding half a bin before the division rounds to the nearest count, and a width too small to
  // reach one still gives 1. With bins of 200, 1000 positions give 1100 / 200 = 5, 300 give 2 and
  // 50 give 1.
  return std::max<int64_t>(1, (positions + binSize / 2) / binSize);
}

}  // namespace

LevelWindows DomainParameters::windows() const {
  LevelWindows w;
  w.smallBins = static_cast<int32_t>(binsOf(smallWindow, binSize));
  w.largeBins = static_cast<int32_t>(binsOf(largeWindow, binSize));
  w.blockBins = static_cast<int32_t>(binsOf(block, binSize));
  // The median window is counted in blocks, not bins, and truncated: 1000000 / 10000 = 100, while
  // a window narrower than its block gives 1. The inner max keeps a block of 0 from dividing by
  // zero.
  w.medianBlocks = static_cast<int32_t>(std::max<int64_t>(1, medianWindow / std::max<int64_t>(block, 1)));
  w.floor = levelFloor;
  return w;
}

TransitionTable DomainParameters::transitions() const { return makeTransitionTable(enter, stay); }

std::string domainParameterText(const DomainParameters& p) {
  // The array takes its length from Fields, so a value left out at the end still compiles and
  // leaves an empty string; the parser then refuses that line as having no value.
  const std::array<std::string, Fields.size()> values{
      "domain",
      std::to_string(p.binSize),
      p.source == LevelSource::Control ? "control" : "treatment",
      std::to_string(p.smallWindow),
      std::to_string(p.largeWindow),
      std::to_string(p.block),
      std::to_string(p.medianWindow),
      numberText(p.levelFloor),
      numberText(p.rates.size),
      numberText(p.rates.backgroundScale),
      numberText(p.rates.foregroundScale),
      numberText(p.rates.weakScale),
      numberText(p.rates.weakShare),
      numberText(p.enter),
      numberText(p.stay),
  };
  std::string text = "# The domain model of tesseldomain, as tesselfit fitted it: name, value, what it is.\n";
  for (size_t k = 0; k < Fields.size(); ++k) {
    std::string line = std::string(Fields[k].name) + "\t" + values[k];
    text += line + "\t# " + Fields[k].what + "\n";
  }
  return text;
}

// Takes the text line by line: cuts the comment, splits off name and value, finds the name's index
// in Fields and stores the checked value in p. The first violation throws, so a caller gets no
// partly filled result.
DomainParameters parseDomainParameters(std::string_view text, const std::string& file) {
  DomainParameters p;
  // Holds the line on which each name was given, 0 while unseen; this works because lines are
  // counted from 1.
  std::array<int64_t, Fields.size()> seenAt{};
  int64_t lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final newline end is npos: substr takes all the rest and text becomes empty, so
    // the last line is still read and the loop ends.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // A carriage return is no blank to the lambdas below, so in a line without a comment it would
    // become part of the value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto skip = [&](std::string_view& s) { while (!s.empty() && blank(s.front())) s.remove_prefix(1); };
    const auto word = [&](std::string_view& s) {
      size_t n = 0;
      while (n < s.size() && !blank(s[n])) ++n;
      std::string_view w = s.substr(0, n);
      s.remove_prefix(n);
      return w;
    };
    skip(line);
    if (line.empty()) continue;
    const std::string_view name = word(line);
    skip(line);
    const std::string_view value = word(line);
    skip(line);
    if (value.empty()) throw Refusal::atLine(file, lineNumber, std::string(name) + " has no value");
    if (!line.empty()) throw Refusal::atLine(file, lineNumber, std::string(name) + " has more than one value");
    size_t k = 0;
    while (k < Fields.size() && name != Fields[k].name) ++k;
    if (k == Fields.size()) throw Refusal::atLine(file, lineNumber, "unknown name " + std::string(name));
    if (seenAt[k] != 0)
      throw Refusal::atLine(file, lineNumber, std::string(name) + " given twice (first on line " + std::to_string(seenAt[k]) + ")");
    seenAt[k] = lineNumber;
    // This throws on every call, so the code after a failed check, such as the reads of *x below,
    // runs only with a parsed value.
    const auto refuse = [&](const char* rule) {
      throw Refusal::atLine(file, lineNumber, std::string(name) + " = " + std::string(value) + ": " + rule);
    };
    const auto number = [&](bool (*ok)(double), const char* rule) {
      const std::optional<double> x = decimalNumber(value);
      if (!x || !ok(*x)) refuse(rule);
      return *x;
    };
    const auto positions = [&]() {
      const std::optional<int64_t> x = WholeNumber<int64_t, 1, int64_t{1} << 40>::parse(value);
      if (!x) refuse("must be a whole number of positions from 1");
      return *x;
    };
    switch (k) {
      case 0:
        if (value != "domain") refuse("this file is for the domain model");
        break;
      case 1: {
        const std::optional<int32_t> x = WholeNumber<int32_t, 1>::parse(value);
        if (!x) refuse("must be a whole number from 1");
        p.binSize = *x;
        break;
      }
      case 2:
        if (value == "control") p.source = LevelSource::Control;
        else if (value == "treatment") p.source = LevelSource::Treatment;
        else refuse("must be control or treatment");
        break;
      case 3: p.smallWindow = positions(); break;
      case 4: p.largeWindow = positions(); break;
      case 5: p.block = positions(); break;
      case 6: p.medianWindow = positions(); break;
      case 7: p.levelFloor = number(isRate, "must be positive and finite"); break;
      case 8: p.rates.size = number(isRate, "must be positive and finite"); break;
      case 9: p.rates.backgroundScale = number(isRate, "must be positive and finite"); break;
      case 10: p.rates.foregroundScale = number(isRate, "must be positive and finite"); break;
      case 11: p.rates.weakScale = number(isRate, "must be positive and finite"); break;
      case 12: p.rates.weakShare = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 13: p.enter = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 14: p.stay = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
    }
  }
  // The defaults in DomainParameters never fill a gap: a name still at 0 is refused. The first one
  // missing in the order of Fields is reported, so an empty text is refused for model.
  for (size_t k = 0; k < Fields.size(); ++k)
    if (seenAt[k] == 0) throw Refusal::about(file, std::string("no value for ") + Fields[k].name);
  return p;
}

}  // namespace tessel

// Reading and writing the domain model's parameter file.
#include "domainparameterfile.hpp"

#include "console.hpp"
#include "domain.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"
#include "wholefile.hpp"

#include <algorithm>
#include <array>

namespace tessel {

namespace {

// A row of the table below. Its position, not its name, is what the rest of the code goes by: the
// values of domainNamedValues, the line numbers in seenAt and the cases of the switch in parsed
// are all indexed the same way. The second text is written after a # and cut off again on reading,
// so changing it leaves older files readable.
struct Entry {
  const char* name;
  const char* what;
};

// The values every file holds (model to background_scale), then those of the
// two-state chain (foreground_scale to stay), then those of the chain of
// domain and noise states (noise_spread to peak_stay): a file holds one of
// the two groups.
constexpr size_t FirstTwoState = 10, FirstNoise = 15;

// The order is also the order of the written file. A new entry needs its value at the same
// position in domainNamedValues and its own case in parsed. One inserted before the last group
// shifts every later case, and may move FirstTwoState and FirstNoise too.
constexpr std::array<Entry, 25> Entries{{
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
    {"noise_spread", "standard deviation of the background's correlated noise on the log scale"},
    {"noise_jump", "probability that a bin's noise level is drawn anew (one a correlation length)"},
    {"weak_enrichment", "weak domains: mean over the background's"},
    {"strong_enrichment", "strong domains: the same"},
    {"peak_enrichment", "peaks: the same"},
    {"weak_enter", "probability that a background bin is followed by a weak domain's"},
    {"strong_enter", "the same of a strong domain"},
    {"peak_enter", "the same of a peak"},
    {"domain_stay", "probability that a weak or strong domain's bin is followed by one of the same domain"},
    {"peak_stay", "the same of a peak"},
}};

// Open at the top: whatever is appended after peak_stay counts as a value of the noise model.
// Entries 0 to 9 answer false to both tests, which is how the shared values are told apart.
bool isNoiseEntry(size_t k) { return k >= FirstNoise; }
bool isTwoStateEntry(size_t k) { return k >= FirstTwoState && k < FirstNoise; }

// A line of the file, its comment cut off: its name (empty on a line of
// blanks), its value and whether more follows them.
struct NamedLine {
  // Views into the text given to forEachNamedLine, valid only as long as that text is.
  std::string_view name, value;
  bool more = false;
};

// f(line number, named line) for every line of text that names a value.
template <class F>
void forEachNamedLine(std::string_view text, const F& f) {
  int64_t lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = withoutCarriageReturn(text.substr(0, end));
    // A last line without a line feed needs its own case: npos + 1 wraps to 0, so substr would
    // give the same text again and the loop would not end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so that refusals give the line number an
    // editor shows. Numbers start at 1, which leaves 0 free to mean "not seen" in seenAt.
    ++lineNumber;
    // Cut before the line is split, so a # ends the value even without a blank before it: "enter
    // 0.01#x" gives the value 0.01.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Fields fields(line);
    NamedLine named;
    if (!fields.next(named.name)) continue;
    std::string_view extra;
    // A third field is looked for only after a value was found. A name alone thus keeps more false
    // and is refused for its missing value, while "bin_size 200 300" sets more.
    if (fields.next(named.value)) named.more = fields.next(extra);
    f(lineNumber, named);
  }
}

// The text of the file: every line, each with a line feed.
std::string textOf(const std::string& name) {
  // The file is held whole because its text is gone through more than once: parsed makes two
  // passes, and readIfDomainParameterFile makes one before them.
  TextFile file(name);
  std::string text;
  for (std::string_view line; file.next(line);) {
    text.append(line);
    text.push_back('\n');
  }
  return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> domainNamedValues(const DomainParameters& p) {
  // Without a noise model the default rates only fill the places in the array; the filter at the
  // end drops them.
  const NoiseDomainRates n = p.noise.value_or(NoiseDomainRates{});
  // Value k belongs to Entries[k]. The compiler catches one value too many but not one too few,
  // which would leave an empty string at the end.
  const std::array<std::string, Entries.size()> values{
      "domain",
      std::to_string(p.binSize),
      p.source == LevelSource::Control ? "control" : "treatment",
      std::to_string(p.smallWindow),
      std::to_string(p.largeWindow),
      std::to_string(p.block),
      std::to_string(p.medianWindow),
      seventeenDigits(p.levelFloor),
      seventeenDigits(p.rates.size),
      seventeenDigits(p.rates.backgroundScale),
      seventeenDigits(p.rates.foregroundScale),
      seventeenDigits(p.rates.weakScale),
      seventeenDigits(p.rates.weakShare),
      seventeenDigits(p.enter),
      seventeenDigits(p.stay),
      seventeenDigits(n.spread),
      seventeenDigits(n.jump),
      seventeenDigits(n.enrichment[WeakDomain]),
      seventeenDigits(n.enrichment[StrongDomain]),
      seventeenDigits(n.enrichment[PeakDomain]),
      seventeenDigits(n.enter[WeakDomain]),
      seventeenDigits(n.enter[StrongDomain]),
      seventeenDigits(n.enter[PeakDomain]),
      seventeenDigits(n.domainStay),
      seventeenDigits(n.peakStay),
  };
  std::vector<std::pair<std::string, std::string>> named;
  // With noise set, entries 0 to 9 and 15 to 24 are kept, 20 in all; without it entries 0 to 14,
  // 15 in all. These are the same sets that parsed demands, so a written file holds every name its
  // model needs.
  for (size_t k = 0; k < Entries.size(); ++k)
    if (p.noise ? !isTwoStateEntry(k) : !isNoiseEntry(k)) named.emplace_back(Entries[k].name, values[k]);
  return named;
}

std::string domainParameterText(const DomainParameters& p) {
  std::string text = "# The domain model of tesseldomain, as tesselfit fitted it: name, value, what it is.\n";
  for (const auto& [name, value] : domainNamedValues(p)) {
    // The search needs no bound because each name was taken from Entries.
    size_t k = 0;
    while (Entries[k].name != name) ++k;
    text += name + "\t" + value + "\t# " + Entries[k].what + "\n";
  }
  return text;
}

namespace {

// The values of the text, and the line of each name.
DomainParameters parsed(std::string_view text, const std::string& file, std::array<int64_t, Entries.size()>& seenAt) {
  // The numbered files of tessel and tesselminus name nothing: their first
  // line would read as a name without a value.
  bool named = false;
  // Only the name is looked for here, on any line. A wrong value of model is refused later, by
  // case 0, with its line.
  forEachNamedLine(text, [&](int64_t, const NamedLine& line) { named = named || line.name == "model"; });
  if (!named) throw Refusal::about(file, "not a domain parameter file (tesselfit domain writes one)");
  DomainParameters p;
  NoiseDomainRates n;
  forEachNamedLine(text, [&](int64_t lineNumber, const NamedLine& named) {
    const std::string_view name = named.name, value = named.value;
    if (value.empty()) throw Refusal::atLine(file, lineNumber, std::string(name) + " has no value");
    if (named.more) throw Refusal::atLine(file, lineNumber, std::string(name) + " has more than one value");
    size_t k = 0;
    while (k < Entries.size() && name != Entries[k].name) ++k;
    if (k == Entries.size()) throw Refusal::atLine(file, lineNumber, "unknown name " + std::string(name));
    // Relies on the caller passing seenAt filled with zeros.
    if (seenAt[k] != 0)
      throw Refusal::atLine(file, lineNumber, std::string(name) + " given twice (first on line " + std::to_string(seenAt[k]) + ")");
    seenAt[k] = lineNumber;
    // Always throws, so the lambdas below reach their return only with a value present.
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
    // The case numbers are positions in Entries. Noise values go to n and the others to p, since
    // the model is not known until the last line has been read.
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
      case 15: n.spread = number(isRate, "must be positive and finite"); break;
      case 16: n.jump = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 17: n.enrichment[WeakDomain] = number(isRate, "must be positive and finite"); break;
      case 18: n.enrichment[StrongDomain] = number(isRate, "must be positive and finite"); break;
      case 19: n.enrichment[PeakDomain] = number(isRate, "must be positive and finite"); break;
      case 20: n.enter[WeakDomain] = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 21: n.enter[StrongDomain] = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 22: n.enter[PeakDomain] = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 23: n.domainStay = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
      case 24: n.peakStay = number(isOpenProbability, "must lie strictly between 0 and 1"); break;
    }
  });
  // A value of the noise model makes the file that model's.
  bool noise = false;
  // Decided after all lines, so the order of the names in the file does not matter.
  for (size_t k = FirstNoise; k < Entries.size(); ++k) noise = noise || seenAt[k] != 0;
  if (noise)
    for (size_t k = FirstTwoState; k < FirstNoise; ++k)
      if (seenAt[k] != 0)
        throw Refusal::atLine(file, seenAt[k],
                              std::string(Entries[k].name) + " is a value of the two-state domain model, and the file holds those of the noise model");
  // A file with neither group's values counts as two-state: given only the ten shared values, it
  // is refused for lacking foreground_scale.
  for (size_t k = 0; k < Entries.size(); ++k)
    if (seenAt[k] == 0 && (noise ? !isTwoStateEntry(k) : !isNoiseEntry(k)))
      throw Refusal::about(file, std::string("no value for ") + Entries[k].name);
  if (noise) {
    // Each may pass alone and still fail here: 0.4, 0.3 and 0.4 add up to 1.1. What the sum leaves
    // below 1 is the probability that a background bin is followed by another.
    if (!(n.enter[WeakDomain] + n.enter[StrongDomain] + n.enter[PeakDomain] < 1))
      throw Refusal::about(file, "weak_enter, strong_enter and peak_enter must add up to less than 1");
    // Set only for a noise file; domainNamedValues tells the two models apart by it.
    p.noise = n;
  }
  return p;
}

}  // namespace

DomainParameters parseDomainParameters(std::string_view text, const std::string& file) {
  std::array<int64_t, Entries.size()> seenAt{};
  return parsed(text, file, seenAt);
}

DomainParameters readDomainParameterFile(const std::string& name) { return parseDomainParameters(textOf(name), name); }

std::optional<DomainParameterFile> readIfDomainParameterFile(const std::string& name) {
  const std::string text = textOf(name);
  bool domain = false;
  // Tests name and value together, so a file of another model gives nothing instead of a refusal.
  // Past this point a faulty file throws as in parseDomainParameters.
  forEachNamedLine(text, [&](int64_t, const NamedLine& named) { domain = domain || (named.name == "model" && named.value == "domain"); });
  if (!domain) return std::nullopt;
  std::array<int64_t, Entries.size()> seenAt{};
  DomainParameterFile read{parsed(text, name, seenAt), {}};
  std::array<size_t, Entries.size()> order;
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return seenAt[a] < seenAt[b]; });
  for (size_t k : order)
    if (seenAt[k] != 0) read.names.emplace_back(Entries[k].name);
  return read;
}

void writeDomainParameterFile(const std::string& name, const DomainParameters& parameters) {
  WholeFile file(name);
  file.write(domainParameterText(parameters));
  // Reached only when the write did not throw.
  file.commit();
}
}  // namespace tessel

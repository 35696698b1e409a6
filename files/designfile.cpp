// Reading the design file.
#include "designfile.hpp"

#include "console.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tessel {

namespace {

constexpr size_t DesignFields = 4;

// Sets the kind and value of the scale from the fourth field. For depth it changes nothing, as a
// new DesignReplicate already has that kind. The replicate's line must be set before the call,
// because refusals name it.
void readScale(std::string_view text, DesignReplicate& replicate, const std::string& file) {
  const auto refuse = [&](const std::string& what) { throw Refusal::atLine(file, replicate.line, what); };
  if (text == "depth") return;
  const size_t equals = text.find('=');
  // Without an equals sign this takes the whole text, and the next test refuses it. For
  // "spikein=25000" the kind is "spikein" and the value is read from "25000".
  const std::string_view kind = text.substr(0, equals);
  if (equals == std::string_view::npos || (kind != "spikein" && kind != "factor"))
    refuse("the scale " + shown(text) + " is neither depth, spikein=READS nor factor=F");
  const std::optional<double> value = decimalNumber(text.substr(equals + 1));
  // Zero must be refused here: contrastShapeOf divides 1 by a factor.
  if (!value || !(*value > 0) || !std::isfinite(*value))
    refuse("the " + std::string(kind) + " of " + shown(text) + " is not a number above 0");
  replicate.scale = kind == "spikein" ? ScaleKind::SpikeIn : ScaleKind::Factor;
  replicate.scaleValue = *value;
}

}  // namespace

// Reads the replicates in file order and collects the conditions as they first appear; that order
// later decides which condition is the first when none is named.
Design readDesignFile(const std::string& name) {
  Design design;
  design.file = name;
  TextFile file(name);
  for (std::string_view line; file.next(line);) {
    line = withoutCarriageReturn(line);
    if (line.empty() || line.front() == '#') continue;
    std::string_view fields[DesignFields];
    if (!Fields(line, Fields::Separator::Tabs).exactly(fields, DesignFields))
      throw Refusal::atLine(name, file.lineNumber(),
                            "not four tab-separated fields: sample, condition, folder, scale");
    for (const std::string_view field : fields)
      if (field.empty()) throw Refusal::atLine(name, file.lineNumber(), "an empty field");
    DesignReplicate replicate;
    // Set before readScale, which uses it in its refusals.
    replicate.line = file.lineNumber();
    replicate.sample = fields[0];
    replicate.condition = fields[1];
    replicate.folder = fields[2];
    readScale(fields[3], replicate, name);
    // Every earlier replicate is compared, whatever its condition, so a sample name is unique in
    // the whole file and not just within a condition.
    for (const DesignReplicate& other : design.replicates)
      if (other.sample == replicate.sample)
        throw Refusal::atLine(name, replicate.line,
                              "the sample " + shown(replicate.sample) + " is named on line " + std::to_string(other.line) + " too");
    if (std::find(design.conditions.begin(), design.conditions.end(), replicate.condition) == design.conditions.end())
      design.conditions.push_back(replicate.condition);
    design.replicates.push_back(std::move(replicate));
  }
  if (design.replicates.empty()) throw Refusal::about(name, "names no replicate");
  return design;
}

// Settles the conditions first, then gathers their replicates, then checks that these share one
// kind of scale. The order of the names given is kept, so it decides which condition becomes index
// 0 in the model.
DesignChoice chooseConditions(const Design& design, const std::vector<std::string>& named) {
  std::vector<std::string> conditions = named;
  if (conditions.empty()) {
    // More than two conditions are refused only when none is named; a design of three can still be
    // used by naming one or two.
    if (design.conditions.size() > 2)
      throw Refusal::about(design.file, "names " + std::to_string(design.conditions.size()) +
                                            " conditions: choose one or two (--conditions)");
    conditions = design.conditions;
  }
  if (conditions.size() == 2 && conditions[0] == conditions[1])
    throw Refusal::usage("the condition " + shown(conditions[0]) + " is named twice");
  std::vector<DesignReplicate> chosen;
  // Going by condition on the outside groups the replicates. If the file lists samples a1 (A), b1
  // (B) and a2 (A), and the names are B then A, the result is b1, a1, a2.
  for (const std::string& condition : conditions) {
    if (std::find(design.conditions.begin(), design.conditions.end(), condition) == design.conditions.end())
      throw Refusal::about(design.file, "has no replicate of the condition " + shown(condition));
    for (const DesignReplicate& replicate : design.replicates)
      if (replicate.condition == condition) chosen.push_back(replicate);
  }
  // Only the chosen replicates are compared, so conditions left out may be scaled otherwise.
  // contrastShapeOf relies on this when it looks at the first replicate's kind alone.
  for (const DesignReplicate& replicate : chosen)
    if ((replicate.scale == ScaleKind::Depth) != (chosen.front().scale == ScaleKind::Depth) ||
        (replicate.scale != ScaleKind::Depth && replicate.scale != chosen.front().scale))
      throw Refusal::atLine(design.file, replicate.line,
                            "the sample " + shown(replicate.sample) + " is scaled otherwise than " +
                                shown(chosen.front().sample) + " (line " + std::to_string(chosen.front().line) +
                                "): give every replicate of the model spike-ins, factors, or none");
  return {std::move(conditions), std::move(chosen)};
}

}  // namespace tessel

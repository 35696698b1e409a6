// The parameter file of the model of conditions with replicates.
#include "contrastparameterfile.hpp"

#include "console.hpp"
#include "numbers.hpp"
#include "refusal.hpp"
#include "text.hpp"
#include "textfile.hpp"
#include "wholefile.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace tessel {

namespace {

// Puts a tab between fields but none after the last, so the reader counts exactly the fields
// given.
std::string joined(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t k = 0; k < fields.size(); ++k) line += (k ? "\t" : "") + fields[k];
  return line + "\n";
}

}  // namespace

// The order of the lines matters to readContrastParameterFile: it accepts a replicate only after
// condition_states, and transitions only after condition_states and a condition, because those
// give the number of fields to expect.
std::string contrastParameterText(const ContrastValues& values) {
  std::string text = "# The model of conditions with replicates (tesselcontrast), fitted by tesselfit contrast.\n";
  text += joined({"model", "contrast"});
  text += joined({"condition_states", std::to_string(values.conditionStates)});
  text += joined({"outlier_share", seventeenDigits(values.outlierShare)});
  text += joined({"evidence_weight", seventeenDigits(values.evidenceWeight)});
  for (const std::string& condition : values.conditions) text += joined({"condition", condition});
  text += "# replicate, its condition, background (reads a bin at level 1), size, then each strength\n";
  for (const ReplicateValues& replicate : values.replicates) {
    // The condition is written by name, not by index; the reader looks the name up again among the
    // condition lines.
    std::vector<std::string> fields = {"replicate", replicate.name,
                                       values.conditions[static_cast<size_t>(replicate.condition)],
                                       seventeenDigits(replicate.background), seventeenDigits(replicate.size)};
    for (const double strength : replicate.strengths) fields.push_back(seventeenDigits(strength));
    text += joined(fields);
  }
  text += "# the transitions from each state of the chain (first condition's state x S + second's) to every state\n";
  // The transitions are stored row by row, the state left first. With 9 states, the one from state
  // 5 to state 7 is at 5 x 9 + 7 = 52.
  const size_t k = static_cast<size_t>(values.states());
  for (size_t x = 0; x < k; ++x) {
    std::vector<std::string> fields = {"transitions"};
    for (size_t y = 0; y < k; ++y) fields.push_back(seventeenDigits(values.transitions[x * k + y]));
    text += joined(fields);
  }
  return text;
}

void writeContrastParameterFile(const std::string& name, const ContrastValues& values) {
  WholeFile file(name);
  file.write(contrastParameterText(values));
  file.commit();
}

// Reads the lines in one pass, choosing a branch by the first field and the number of fields, then
// checks that the file is complete and turns the replicates' condition names into indices. A known
// name with a wrong number of fields falls through to the last branch and is refused there.
ContrastValues readContrastParameterFile(const std::string& name) {
  ContrastValues values;
  // The rows read are appended, so any values a fresh ContrastValues starts with must go first.
  values.transitions.clear();
  TextFile file(name);
  // states records that condition_states was read from this file; until then conditionStates holds
  // only its initial value, and no field count may be derived from it.
  bool model = false, states = false;
  int rows = 0;
  // A replicate whose condition is still a name. The lookup waits until the whole file is read, so
  // a replicate line may stand before its condition line; the line number is kept for a refusal at
  // that point.
  struct Pending {
    ReplicateValues replicate;
    std::string condition;
    int64_t line;
  };
  std::vector<Pending> replicates;
  for (std::string_view line; file.next(line);) {
    line = withoutCarriageReturn(line);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string_view> fields;
    Fields split(line, Fields::Separator::Tabs);
    for (std::string_view field; split.next(field);) fields.push_back(field);
    const auto refuse = [&](const std::string& what) -> void { throw Refusal::atLine(name, file.lineNumber(), what); };
    // Both bounds are allowed values. The finiteness test is needed beside them because NaN
    // compares false with either bound and would pass.
    const auto number = [&](std::string_view text, double low, double high, const char* what) {
      const std::optional<double> value = decimalNumber(text);
      if (!value || !std::isfinite(*value) || *value < low || *value > high)
        refuse(std::string(what) + " " + shown(text) + " is not a number from " + formatNumber(low) + " to " +
               formatNumber(high));
      return *value;
    };
    const std::string_view key = fields.front();
    if (key == "model" && fields.size() == 2 && fields[1] == "contrast") {
      model = true;
    } else if (key == "condition_states" && fields.size() == 2) {
      const std::optional<int> s = WholeNumber<int, 2, MostConditionStates>::parse(fields[1]);
      if (!s) refuse("condition_states " + shown(fields[1]) + " is not a whole number from 2 to " +
                     std::to_string(MostConditionStates));
      values.conditionStates = *s;
      states = true;
    } else if (key == "outlier_share" && fields.size() == 2) {
      // The tiny lower bound refuses 0 and negative values while leaving practically every
      // positive share open.
      values.outlierShare = number(fields[1], 1e-300, 0.5, "outlier_share");
    } else if (key == "evidence_weight" && fields.size() == 2) {
      values.evidenceWeight = number(fields[1], 1e-300, 1, "evidence_weight");
    } else if (key == "condition" && fields.size() == 2 && !fields[1].empty()) {
      // Tested before the condition is added, so the list never grows beyond MostConditions.
      if (values.conditions.size() == MostConditions) refuse("a third condition");
      values.conditions.emplace_back(fields[1]);
    } else if (key == "replicate" && states && fields.size() == static_cast<size_t>(4 + values.conditionStates)) {
      Pending pending{{}, std::string(fields[2]), file.lineNumber()};
      pending.replicate.name = fields[1];
      pending.replicate.background = number(fields[3], 1e-300, 1e300, "the background");
      pending.replicate.size = number(fields[4], 1e-300, 1e300, "the size");
      // A strength below 1 is refused.
      for (size_t k = 5; k < fields.size(); ++k)
        pending.replicate.strengths.push_back(number(fields[k], 1, 1e300, "the strength"));
      replicates.push_back(std::move(pending));
    } else if (key == "transitions" && states && !values.conditions.empty() &&
               fields.size() == static_cast<size_t>(values.states()) + 1) {
      for (size_t k = 1; k < fields.size(); ++k) values.transitions.push_back(number(fields[k], 0, 1, "the transition"));
      // Rows carry no state number: their order in the file decides which state they leave, and
      // this count shows at the end whether there is one for each state.
      ++rows;
    } else {
      refuse("not a line of the contrast model's file (model, condition_states, outlier_share, evidence_weight, "
             "condition, replicate or transitions, of its number of fields)");
    }
  }
  // Checked after the loop, since the model line may stand anywhere in the file.
  if (!model) throw Refusal::about(name, "not a parameter file of the contrast model (tesselfit contrast writes one)");
  // The rows are compared with the number of states as it stands after the last line, when all
  // conditions are known.
  if (values.conditions.empty() || replicates.empty() || rows != values.states())
    throw Refusal::about(name, "does not give the conditions, the replicates and a line of transitions a state");
  for (Pending& pending : replicates) {
    // Stays at -1 when no condition line has this name, which is refused below.
    int condition = -1;
    for (size_t c = 0; c < values.conditions.size(); ++c)
      if (values.conditions[c] == pending.condition) condition = static_cast<int>(c);
    if (condition < 0)
      throw Refusal::atLine(name, pending.line, "the replicate's condition " + shown(pending.condition) +
                                                    " is not one of the file's conditions");
    pending.replicate.condition = condition;
    values.replicates.push_back(std::move(pending.replicate));
  }
  return values;
}

}  // namespace tessel

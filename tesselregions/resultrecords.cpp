// Result file reader: four tab-separated fields a line, bins increasing.
#include "resultrecords.hpp"

#include "checkedlines.hpp"
#include "fields.hpp"

#include <charconv>
#include <limits>

namespace tessel {

namespace {

// Splits at single tabs; false unless there are exactly four fields.
bool fourFields(std::string_view line, std::string_view fields[4]) {
  // Cuts off three fields, each up to the next tab, and leaves the rest as the fourth. Fields may
  // be empty here; the checks in parseResultLine deal with that.
  for (int i = 0; i < 3; ++i) {
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  if (line.find('\t') != std::string_view::npos) return false;
  fields[3] = line;
  return true;
}

}  // namespace

const char* parseResultLine(std::string_view line, int64_t previousBin, ResultRecord* record) {
  std::string_view fields[4];
  if (!fourFields(line, fields)) return "not four tab-separated fields";

  // Read into 64 bits so that 2147483648 is told as out of range, not as no integer.
  int64_t bin;
  if (!wholeInteger(fields[0], &bin)) return "the bin is not an integer";
  if (bin < 0) return "the bin is negative";
  if (bin > std::numeric_limits<int32_t>::max()) return "the bin is out of range";
  // Bins must rise strictly. With -1 as the bin before the first line, bin 0 passes there.
  if (bin <= previousBin) return "the bin does not follow the bin before";

  if (fields[1] != "0" && fields[1] != "1") return "the state is not 0 or 1";

  double probability;
  if (!wholeNumber(fields[2], &probability)) return "the probability is not a number";
  // Written as a negation because comparisons with NaN are false: NaN fails the inner test and is
  // refused.
  if (!(probability > 0.0 && probability <= 1.0)) return "the probability is not above 0 and at most 1";

  int64_t value;
  if (!wholeInteger(fields[3], &value)) return "the value is not an integer";
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return "the value is out of range";

  // Nothing is written to the record until all checks have passed, so a refused line leaves it
  // unchanged.
  record->bin = bin;
  record->state = fields[1] == "1" ? 1 : 0;
  record->probability = probability;
  record->probabilityText = std::string(fields[2]);
  record->value = static_cast<int32_t>(value);
  return nullptr;
}

std::vector<ResultRecord> readResultFile(const std::string& name) {
  std::vector<ResultRecord> records;
  // Returning nullptr accepts the line; a message makes it the malformed one. The last stored
  // record supplies the bin to compare with.
  readCheckedLines(name, "result", [&records](std::string_view line) {
    ResultRecord record;
    const char* problem = parseResultLine(line, records.empty() ? -1 : records.back().bin, &record);
    if (problem == nullptr) records.push_back(std::move(record));
    return problem;
  });
  return records;
}

}  // namespace tessel

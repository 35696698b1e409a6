// Result file writer: one write(2) per line, so that every finished line has
// reached the file before the next bin is looked at.
#include "resultfile.hpp"

#include "console.hpp"
#include "threads.hpp"
#include "numbers.hpp"
#include "text.hpp"
#include "textfile.hpp"
#include "refusal.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tessel {

char* formatResultLine(char* out, int32_t bin, int32_t state, double probability, int32_t value) {
  out = appendNumber(out, int64_t{bin});
  *out++ = '\t';
  out = appendNumber(out, int64_t{state});
  *out++ = '\t';
  out = appendNumber(out, probability);
  *out++ = '\t';
  out = appendNumber(out, int64_t{value});
  *out++ = '\n';
  return out;
}

namespace {

// The lines of the reported bins from `from` up to `to`, formatted into out
// (room for at least ResultLineRoom bytes more than the limit); stops once the
// text is past the limit and returns where the text and the bins end.
struct Formatted {
  char* end;
  int32_t nextBin;
};

Formatted formatLines(const PathArrays& path, const BinValueArray& binValues, int32_t from, int32_t to, char* out,
                      const char* limit) {
  const int32_t* states = path.states.data();
  const double* probabilities = path.probabilities.data();
  const int32_t* values = binValues.data();
  int32_t i = from;
  for (; i < to && out <= limit; ++i)
    if (probabilities[i] > ReportThreshold) out = formatResultLine(out, i, states[i], probabilities[i], values[i]);
  return {out, i};
}

// A block of bins whose lines are formatted on another thread while the
// calling thread writes the blocks before.
struct FormattedBlock {
  static constexpr int32_t Bins = 4096;
  int32_t from = 0;
  std::vector<char> text;  // room for every line of the block, kept from block to block
  size_t size = 0;
};

}  // namespace

void writeResults(const std::string& name, const PathArrays& path, const BinValueArray& binValues, int threads) {
  RunOutputs outputs(name, std::nullopt);
  writeResults(outputs.result(), path, binValues, threads);
}

void writeResults(TakenFile& file, const PathArrays& path, const BinValueArray& binValues, int threads) {
  const std::string cannotWrite = cannotWriteLine(file.name());
  const auto writeLines = [&](std::string_view text) {
    // One write per line, so that each line reaches the file before the next.
    for (const char* p = text.data(); p < text.data() + text.size();) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text.data() + text.size() - p)));
      if (!file.write(std::string_view(p, static_cast<size_t>(lf + 1 - p)))) throw Refusal(cannotWrite, ExitResultFile);
      p = lf + 1;
    }
  };
  // A chromosome of a few blocks is written faster alone than the threads start.
  if (threads > 1 && path.size() >= 4 * FormattedBlock::Bins) {
    int32_t next = 0;
    forEachInOrder<FormattedBlock>(
        threads,
        [&](FormattedBlock& block) {
          block.from = next;
          next = static_cast<int32_t>(std::min<int64_t>(int64_t{next} + FormattedBlock::Bins, path.size()));
          return block.from < path.size();
        },
        [&](FormattedBlock& block) {
          const int32_t to = static_cast<int32_t>(std::min<int64_t>(int64_t{block.from} + FormattedBlock::Bins, path.size()));
          const size_t room = static_cast<size_t>(to - block.from) * ResultLineRoom;
          if (block.text.size() < room + ResultLineRoom) block.text.resize(room + ResultLineRoom);
          // Each line fits the room of its bin: a limit that is never reached.
          const Formatted lines = formatLines(path, binValues, block.from, to, block.text.data(), block.text.data() + room);
          block.size = static_cast<size_t>(lines.end - block.text.data());
        },
        [&](FormattedBlock& block) {
          writeLines(std::string_view(block.text.data(), block.size));
          return true;
        });
  } else {
    char line[ResultLineRoom];
    for (int32_t bin = 0; bin < path.size();) {
      const Formatted one = formatLines(path, binValues, bin, path.size(), line, line);
      bin = one.nextBin;
      writeLines(std::string_view(line, static_cast<size_t>(one.end - line)));
    }
  }
  if (!file.close()) throw Refusal(cannotWrite, ExitResultFile);
}

const char* parseResultLine(std::string_view line, int64_t previousBin, ResultRecord* record) {
  std::string_view fields[4];
  if (!Fields(line, Fields::Separator::Tabs).exactly(fields, 4)) return "not four tab-separated fields";

  const std::optional<int64_t> bin = WholeNumber<int64_t>::parse(fields[0]);
  if (!bin) return "the bin is not an integer";
  if (*bin < 0) return "the bin is negative";
  if (*bin > std::numeric_limits<int32_t>::max()) return "the bin is out of range";
  if (*bin <= previousBin) return "the bin does not follow the bin before";

  if (fields[1] != "0" && fields[1] != "1") return "the state is not 0 or 1";

  const std::optional<double> probability = decimalNumber(fields[2]);
  if (!probability) return "the probability is not a number";
  if (!(*probability > 0.0 && *probability <= 1.0)) return "the probability is not above 0 and at most 1";

  const std::optional<int64_t> value = WholeNumber<int64_t>::parse(fields[3]);
  if (!value) return "the value is not an integer";
  if (*value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return "the value is out of range";

  record->bin = *bin;
  record->state = fields[1] == "1" ? 1 : 0;
  record->probability = *probability;
  record->probabilityText = std::string(fields[2]);
  record->value = static_cast<int32_t>(*value);
  return nullptr;
}

void forEachResultRecord(const std::string& name, const std::function<void(const ResultRecord&)>& onRecord) {
  TextFile file(name);
  ResultRecord record;
  int64_t previousBin = -1;
  for (std::string_view line; file.next(line);) {
    if (const char* problem = parseResultLine(line, previousBin, &record))
      throw Refusal::atLine(name, file.lineNumber(), problem);
    previousBin = record.bin;
    onRecord(record);
  }
}

std::vector<ResultRecord> readResultFile(const std::string& name) {
  std::vector<ResultRecord> records;
  forEachResultRecord(name, [&records](const ResultRecord& record) { records.push_back(record); });
  return records;
}

}  // namespace tessel

// Text files of the tools.
#include "textfile.hpp"

#include "refusal.hpp"

namespace tessel {

// The reader's callback holds this, so the object must stay where it was built. Nothing is read
// before next(), so the file can be opened after lines_ is made.
TextFile::TextFile(std::string name, int threads, std::string programsLine)
    : name_(std::move(name)),
      programsLine_(programsLine.empty() ? name_ + ": cannot be read" : std::move(programsLine)),
      lines_([this](char* buffer, size_t size) { return file_.read(buffer, size); }) {
  if (!file_.open(name_, threads)) throw file_.cannotOpen(name_, programsLine_);
}

bool TextFile::next(std::string_view& line) {
  if (lines_.next(line)) return true;
  // The reader returns false for the end and for an error alike; failed() tells them apart.
  if (lines_.failed()) throw file_.failure(name_, programsLine_);
  return false;
}

}  // namespace tessel

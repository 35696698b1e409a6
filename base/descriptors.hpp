// Files by their descriptors: read(2) and open(2) as every reader uses them,
// so that a read error is seen as one and never taken for the end of a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tessel {

// read(2) that retries when interrupted; -1 on a read error.
ssize_t readSome(int fd, char* buffer, size_t size);

// Opens a file for reading; -1 when it cannot be opened (errno says why).
int openForReading(const std::string& name);

// The whole text of a small file (a /proc or /sys file); nothing when it
// cannot be opened or read, or is longer than most.
std::optional<std::string> readSmallFile(const std::string& name, size_t most = size_t(1) << 20);

}  // namespace tessel

// Limits on the memory of a run, read from /proc, /sys/fs/cgroup and getrlimit.
#include "memorylimit.hpp"

#include "descriptors.hpp"
#include "numbers.hpp"
#include "text.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <sys/resource.h>

namespace tessel {

namespace {

constexpr uint64_t Unlimited = std::numeric_limits<uint64_t>::max();

using Bytes = WholeNumber<uint64_t>;

// The lines of a text, the last one with or without its line feed.
template <class OnLine>
void forEachLineIn(std::string_view text, OnLine&& onLine) {
  std::string_view line;
  while (nextLine(text, line)) onLine(line);
  if (!text.empty()) onLine(text);
}

// A limit file of a control group: a number of bytes, or "max" (v2) or a
// number near 2^63 (v1) for none.
uint64_t limitIn(const std::string& name) {
  const std::optional<std::string> text = readSmallFile(name);
  if (!text) return Unlimited;
  std::string_view rest = *text, line = rest;
  nextLine(rest, line);
  Fields fields(line);
  std::string_view number;
  const std::optional<uint64_t> bytes = fields.next(number) ? Bytes::parse(number) : std::nullopt;
  return bytes.value_or(Unlimited);
}

// A field of /proc/meminfo in bytes ("MemTotal:  24680700 kB").
std::optional<uint64_t> meminfoField(std::string_view meminfo, std::string_view field) {
  std::optional<uint64_t> found;
  forEachLineIn(meminfo, [&](std::string_view line) {
    if (found || !line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') return;
    Fields fields(line.substr(field.size() + 1));
    std::string_view number;
    if (!fields.next(number)) return;
    if (const std::optional<uint64_t> kilobytes = Bytes::parse(number)) found = *kilobytes * 1024;
  });
  return found;
}

// The least value of a limit file over the group at path and its parents up to
// the mount point: a parent's limit binds every group below it.
uint64_t leastUpwards(const std::string& mount, std::string path, const std::string& file) {
  uint64_t least = Unlimited;
  for (;;) {
    least = std::min(least, limitIn(mount + path + "/" + file));
    if (path.empty() || path == "/") break;
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "" : path.substr(0, slash);
  }
  return least;
}

uint64_t plus(uint64_t a, uint64_t b) { return a > Unlimited - b ? Unlimited : a + b; }

// The limit of the process's control group, memory and swap, from the lines of
// /proc/self/cgroup ("0::/path" for v2, "4:memory:/path" for v1).
uint64_t controlGroupLimit(const std::string& root, uint64_t swap) {
  const std::string groups = readSmallFile(root + "/proc/self/cgroup").value_or("");
  uint64_t least = Unlimited;
  forEachLineIn(groups, [&](std::string_view line) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return;
    const std::string controllers(line.substr(first + 1, second - first - 1));
    const std::string path(line.substr(second + 1));
    if (controllers.empty()) {
      const std::string mount = root + "/sys/fs/cgroup";
      const uint64_t memory = leastUpwards(mount, path, "memory.max");
      if (memory != Unlimited) least = std::min(least, plus(memory, std::min(swap, leastUpwards(mount, path, "memory.swap.max"))));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      const std::string mount = root + "/sys/fs/cgroup/memory";
      const uint64_t memory = leastUpwards(mount, path, "memory.limit_in_bytes");
      const uint64_t withSwap = leastUpwards(mount, path, "memory.memsw.limit_in_bytes");
      // Without swap accounting the group's memory limit leaves swap free.
      const uint64_t limit = withSwap != Unlimited ? withSwap : memory == Unlimited ? Unlimited : plus(memory, swap);
      least = std::min(least, limit);
    }
  });
  return least;
}

}  // namespace

std::optional<uint64_t> memoryOfMachine(const std::string& root) {
  const std::string meminfo = readSmallFile(root + "/proc/meminfo").value_or("");
  const std::optional<uint64_t> physical = meminfoField(meminfo, "MemTotal");
  if (!physical) return std::nullopt;
  const uint64_t swap = meminfoField(meminfo, "SwapTotal").value_or(0);
  return std::min(plus(*physical, swap), controlGroupLimit(root, swap));
}

uint64_t reachableMemory() {
  static const uint64_t reachable = [] {
    uint64_t least = memoryOfMachine().value_or(Unlimited);
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      rlimit limit;
      if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        least = std::min<uint64_t>(least, limit.rlim_cur);
    }
    return least;
  }();
  return reachable;
}

}  // namespace tessel

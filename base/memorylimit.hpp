// The most memory this process can ever have: the machine's physical memory
// and swap, or less when a control group or a resource limit says so. A
// chromosome whose per-bin arrays need more is refused before the kernel
// would kill the run for taking it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

// Physical memory plus swap (/proc/meminfo), or the memory limit of the
// process's control group (v1 or v2, its own and every parent's, swap
// included as far as the group and the machine allow it) when lower; read
// from the files below root, "" for this system. Nothing when even the machine's
// size cannot be read.
std::optional<uint64_t> memoryOfMachine(const std::string& root = "");

// The least of memoryOfMachine() and the soft limits RLIMIT_AS and
// RLIMIT_DATA; read once per run.
uint64_t reachableMemory();

}  // namespace tessel

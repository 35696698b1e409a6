// The memory a run can ever have, read from /proc and /sys/fs/cgroup files laid
// out below a folder of the test's own.
#include "memorylimit.hpp"

#include "tempdir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace tessel;

namespace {

// Builds small trees of meminfo and cgroup files in temporary folders and compares what
// memoryOfMachine returns for each with a byte count worked out by hand. The table-driven test
// writes the files of a case below a root of its own and passes that root in, so the machine
// running the test has no influence on it. The other test reads the real machine and can therefore
// check only relations, not fixed numbers.
constexpr uint64_t GiB = uint64_t(1) << 30;

// Both arguments are in KiB, so 8 * 1024 * 1024 means 8 GiB, while the cgroup files and the
// expected results are in bytes. MemFree and SwapFree differ from the totals, so taking the wrong
// line changes a result.
std::string meminfo(uint64_t memoryKiB, uint64_t swapKiB) {
  return "MemTotal:       " + std::to_string(memoryKiB) + " kB\nMemFree:         1000 kB\nSwapCached:      0 kB\n"
         "SwapTotal:      " + std::to_string(swapKiB) + " kB\nSwapFree:        0 kB\n";
}

struct Case {
  std::string name;
  std::map<std::string, std::string> files;  // below the root
  // Empty when no memory total can be read, as in the case without a meminfo file.
  std::optional<uint64_t> expected;
};

// 2^63 - 4096, the number version 1 of control groups shows where no limit is set on 4 KiB pages.
// It must not count as a limit.
const std::string V1Unlimited = "9223372036854771712\n";

}  // namespace

TEST(MemoryOfMachine, LeastOfMachineAndControlGroups) {
  const std::string eight = meminfo(8 * 1024 * 1024, 0);
  const std::string eightAndTwo = meminfo(8 * 1024 * 1024, 2 * 1024 * 1024);
  // Version 2 limits memory and swap separately: 1 GiB of memory.max with swap at max on a machine
  // with 2 GiB of swap gives 3 GiB. The memsw limit of version 1 covers both together, so
  // 1610612736 gives 1.5 GiB in all.
  const Case cases[] = {
      {"PhysicalOnly", {{"proc/meminfo", eight}}, 8 * GiB},
      {"PhysicalAndSwap", {{"proc/meminfo", eightAndTwo}}, 10 * GiB},
      {"NoMeminfo", {}, std::nullopt},
      {"V2Unlimited", {{"proc/meminfo", eight}, {"proc/self/cgroup", "0::/job\n"}, {"sys/fs/cgroup/job/memory.max", "max\n"}},
       8 * GiB},
      {"V2Limit", {{"proc/meminfo", eight}, {"proc/self/cgroup", "0::/job\n"},
                   {"sys/fs/cgroup/job/memory.max", "1073741824\n"}, {"sys/fs/cgroup/job/memory.swap.max", "0\n"}},
       1 * GiB},
      // Swap the group may use, as far as the machine has it.
      {"V2LimitAndSwap", {{"proc/meminfo", eightAndTwo}, {"proc/self/cgroup", "0::/job\n"},
                          {"sys/fs/cgroup/job/memory.max", "1073741824\n"}, {"sys/fs/cgroup/job/memory.swap.max", "max\n"}},
       3 * GiB},
      {"V2ParentLimitBinds", {{"proc/meminfo", eight}, {"proc/self/cgroup", "0::/user/job\n"},
                              {"sys/fs/cgroup/user/memory.max", "2147483648\n"},
                              {"sys/fs/cgroup/user/job/memory.max", "max\n"}},
       2 * GiB},
      // A container sees its own group as the root of the mount.
      {"V2GroupPathNotMounted", {{"proc/meminfo", eight}, {"proc/self/cgroup", "0::/elsewhere/job\n"},
                                 {"sys/fs/cgroup/memory.max", "1073741824\n"}},
       1 * GiB},
      {"V1Unlimited", {{"proc/meminfo", eight}, {"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/job\n"},
                       {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", V1Unlimited},
                       {"sys/fs/cgroup/memory/job/memory.memsw.limit_in_bytes", V1Unlimited}},
       8 * GiB},
      {"V1LimitWithSwapAccounting", {{"proc/meminfo", eightAndTwo}, {"proc/self/cgroup", "4:memory:/job\n"},
                                     {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "1073741824\n"},
                                     {"sys/fs/cgroup/memory/job/memory.memsw.limit_in_bytes", "1610612736\n"}},
       GiB + GiB / 2},
      {"V1LimitWithoutSwapAccounting", {{"proc/meminfo", eightAndTwo}, {"proc/self/cgroup", "4:memory:/job\n"},
                                        {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "1073741824\n"}},
       3 * GiB},
      {"V1OtherControllersOnly", {{"proc/meminfo", eight}, {"proc/self/cgroup", "3:cpuset:/job\n"},
                                  {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "1073741824\n"}},
       8 * GiB},
  };
  for (const Case& c : cases) {
    // Created anew for each case, so limit files of an earlier case cannot lower a later result.
    TempDir root;
    for (const auto& [name, content] : c.files) {
      // The names are nested paths, and writing a file needs its parent folders to exist.
      std::filesystem::create_directories(std::filesystem::path(root.file(name)).parent_path());
      writeFile(root.file(name), content);
    }
    EXPECT_EQ(memoryOfMachine(root.path().string()), c.expected) << c.name;
  }
}

TEST(ReachableMemory, NeverAboveTheMachine) {
  const std::optional<uint64_t> machine = memoryOfMachine();
  // Fatal on failure, because the lines below dereference the value.
  ASSERT_TRUE(machine.has_value());
  EXPECT_GT(*machine, 0u);
  EXPECT_LE(reachableMemory(), *machine);
}

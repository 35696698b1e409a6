// tessel-writecost: the cost of one write(2) of a short result line to a file,
// the floor of a result writer that makes every line reach the file before it
// looks at the next bin. Prints nanoseconds per call, the best of five rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A typical reported bin: index, state, probability, count.
constexpr char Line[] = "12345678\t1\t0.987654\t5\n";
constexpr size_t LineSize = sizeof(Line) - 1;

[[noreturn]] void cannotWrite(const char* name) {
  std::printf("Unable to write file %s\n", name);
  std::exit(1);
}

double nanosecondsPerWrite(const char* name, long writes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) cannotWrite(name);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < writes; ++i)
    if (::write(fd, Line, LineSize) != static_cast<ssize_t>(LineSize)) cannotWrite(name);
  const auto end = std::chrono::steady_clock::now();
  if (::close(fd) != 0) cannotWrite(name);
  return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(writes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::printf("usage: tessel-writecost FILE [WRITES [ROUNDS]]\n"
                "Writes a short line WRITES times (default 200000), one write(2) each, ROUNDS\n"
                "rounds (default 5), and prints the nanoseconds per write of the best round.\n"
                "FILE is created or emptied, and removed at the end.\n");
    return 2;
  }
  const long writes = argc >= 3 ? std::atol(argv[2]) : 200000;
  if (writes < 1) {
    std::printf("Invalid write count %s: must be at least 1\n", argv[2]);
    return 2;
  }
  const long rounds = argc == 4 ? std::atol(argv[3]) : 5;
  if (rounds < 1) {
    std::printf("Invalid round count %s: must be at least 1\n", argv[3]);
    return 2;
  }
  double best = nanosecondsPerWrite(argv[1], writes);
  for (long round = 1; round < rounds; ++round) best = std::min(best, nanosecondsPerWrite(argv[1], writes));
  ::unlink(argv[1]);
  std::printf("%.1f\n", best);
  return 0;
}

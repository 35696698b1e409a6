// Test support: the bundled example chromosome as each program runs it, and a
// gzip member of any text. Needs TESSEL_PROGRAM, TESSELMINUS_PROGRAM and
// TESSEL_SOURCE_DIR from the build.
#pragma once

#include <ostream>
#include <string>
#include <zlib.h>

inline const std::string ExamplesFolder = std::string(TESSEL_SOURCE_DIR) + "/examples/";

struct ExampleRun {
  std::string name;
  std::string program;
  std::string observations;
  std::string parameters;
};

inline void PrintTo(const ExampleRun& run, std::ostream* os) { *os << run.name; }

inline const ExampleRun CountExample{"tessel", TESSEL_PROGRAM, ExamplesFolder + "counts.txt",
                                     ExamplesFolder + "tessel.params"};
inline const ExampleRun DifferenceExample{"tesselminus", TESSELMINUS_PROGRAM, ExamplesFolder + "differences.txt",
                                          ExamplesFolder + "tesselminus.params"};

// The text in one gzip member, as gzip writes it.
inline std::string gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

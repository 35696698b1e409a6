// The domains of the model values and of the observation records: predicates
// that the programs, the tests and the fuzz targets share, and the refusals
// the programs make of what lies outside them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tessel {

// A Poisson rate: positive and finite.
inline bool isRate(double value) { return value > 0 && value < std::numeric_limits<double>::infinity(); }
// A probability strictly between 0 and 1.
inline bool isOpenProbability(double value) { return value > 0 && value < 1; }
// The multiplier of tessel (line 6): its truncation is defined and at least 1.
inline bool isMultiplier(double value) { return value >= 1 && value < 2147483648.0; }

// A bin index of the chromosome.
inline bool isBinOf(int32_t bin, int32_t chromosomeSize) { return bin >= 0 && bin < chromosomeSize; }
// The value stored for a record is its value truncated toward zero, which must
// fit a 32-bit signed integer.
inline bool fitsBinValue(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// What a program accepts as a bin value beyond its fitting 32 bits, and the
// line that refuses any other; accepts == nullptr takes every value.
struct ValueRule {
  bool (*accepts)(int32_t value) = nullptr;
  std::string (*refusal)(int32_t value, int32_t bin) = nullptr;
};

// Each throws the Refusal "Invalid parameter <name> = <value>: <rule>" for a
// value outside its domain.
void requireRate(std::string_view name, double value);
void requireOpenProbability(std::string_view name, double value);
void requireMultiplier(double value);

}  // namespace tessel

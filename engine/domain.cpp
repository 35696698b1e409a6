// Refusals of model values outside their domain.
#include "domain.hpp"

#include "console.hpp"
#include "refusal.hpp"

#include <string>

namespace tessel {

namespace {

[[noreturn]] void refuse(std::string_view name, double value, std::string_view rule) {
  throw Refusal("Invalid parameter " + std::string(name) + " = " + formatNumber(value) + ": " + std::string(rule));
}

}  // namespace

void requireRate(std::string_view name, double value) {
  // Negating the predicate also refuses NaN, for which both comparisons are false; a test for
  // value <= 0 would let it through. The two checks below work the same way.
  if (!isRate(value)) refuse(name, value, "must be positive and finite");
}

void requireOpenProbability(std::string_view name, double value) {
  if (!isOpenProbability(value)) refuse(name, value, "must lie strictly between 0 and 1");
}

void requireMultiplier(double value) {
  // 2147483647.5 still passes, since it truncates to 2147483647, the largest int32_t.
  if (!isMultiplier(value)) refuse("multiplier (line 6)", value, "must be at least 1 and below 2147483648");
}

}  // namespace tessel

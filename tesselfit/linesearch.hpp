// One-dimensional maximisation for the numeric maximisation steps: golden-section
// search that never hands back a point worse than the one it starts from.
#pragma once

#include <cmath>

namespace tessel {

// The best point found for f on [lo, hi] by golden-section search, start
// included: f at the result is never below f(start), so a maximisation step
// built from these searches never lowers its objective.
template <class F>
double maximiseAlong(const F& f, double start, double lo, double hi) {
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double best = start, bestValue = f(start);
  double a = lo, b = hi;
  double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
  double f1 = f(x1), f2 = f(x2);
  for (int step = 0; step < 60 && b - a > 1e-12 * (1 + std::fabs(a) + std::fabs(b)); ++step) {
    if (f1 > bestValue) best = x1, bestValue = f1;
    if (f2 > bestValue) best = x2, bestValue = f2;
    // A value that is not a number counts as the lowest.
    if (f1 >= f2 || std::isnan(f2)) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - ratio * (b - a);
      f1 = f(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + ratio * (b - a);
      f2 = f(x2);
    }
  }
  if (f1 > bestValue) best = x1, bestValue = f1;
  if (f2 > bestValue) best = x2;
  return best;
}

// maximiseAlong on windows of halfWidth around the current best, moved on while
// the best lies near a window's edge (the maximum lies beyond it), within
// [lowest, highest].
template <class F>
double maximiseFrom(const F& f, double start, double halfWidth, double lowest, double highest) {
  double x = start;
  for (int window = 0; window < 20; ++window) {
    const double lo = std::fmax(lowest, x - halfWidth), hi = std::fmin(highest, x + halfWidth);
    const double next = maximiseAlong(f, x, lo, hi);
    const bool nearEdge = (next - lo < 0.05 * halfWidth && lo > lowest) || (hi - next < 0.05 * halfWidth && hi < highest);
    x = next;
    if (!nearEdge) break;
  }
  return x;
}

}  // namespace tessel

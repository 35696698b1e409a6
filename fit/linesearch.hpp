// One-dimensional maximisation for the numeric maximisation steps, in two
// forms:
// - Brent's search (parabolic steps, golden sections where they fail), which
//   never hands back a point worse than the one it starts from: the
//   difference model's rates;
// - a plain golden-section search whose points carry a state that each
//   evaluation starts from and updates: the domain model's size, where every
//   point is the likelihood maximised over the scales by Newton's method from
//   the scales of the point before. Brent's search in its place lands on
//   other sizes, and every fitted value moves in its sixth or seventh digit:
//   the domain's fitted files would no longer be those it fitted before.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

// A point of a search and f there.
struct SearchPoint {
  double x;
  double value;
};

// Gains of f below this share of itself are the rounding of f, not a better point.
inline constexpr double NegligibleGain = 1e-12;
inline bool gainsSomething(double before, double after) {
  return after - before > NegligibleGain * (1 + std::fabs(after));
}

// The best point found for f on [lo, hi], start included: f at the result is
// never below f(start), so a maximisation step built from these searches
// never lowers its objective. A value that is not a number counts as the
// lowest. The result is within about 1.5e-8 of itself (the square root of the
// precision of f, all that a maximum lets be told apart) plus 1e-10.
template <class F>
SearchPoint maximiseAlong(const F& f, double start, double lo, double hi) {
  constexpr double GoldenSection = 0.3819660112501051;  // (3 - sqrt 5) / 2
  constexpr double RelativeTolerance = 1.5e-8, AbsoluteTolerance = 1e-10;
  // Brent's minimisation of the negated f.
  const auto cost = [&](double x) {
    const double value = f(x);
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : -value;
  };
  double a = lo, b = hi;
  double x = std::clamp(start, lo, hi), w = x, v = x;
  double fx = cost(x), fw = fx, fv = fx;
  double d = 0, e = 0;
  for (int step = 0; step < 100; ++step) {
    const double middle = 0.5 * (a + b);
    const double tolerance = RelativeTolerance * std::fabs(x) + AbsoluteTolerance;
    if (std::fabs(x - middle) <= 2 * tolerance - 0.5 * (b - a)) break;
    bool parabolic = false;
    if (std::fabs(e) > tolerance) {
      // The parabola through x, w and v.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double before = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * before) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < 2 * tolerance || b - u < 2 * tolerance) d = middle >= x ? tolerance : -tolerance;
        parabolic = true;
      }
    }
    if (!parabolic) {
      e = x >= middle ? a - x : b - x;
      d = GoldenSection * e;
    }
    const double u = std::fabs(d) >= tolerance ? x + d : x + (d >= 0 ? tolerance : -tolerance);
    const double fu = cost(u);
    if (fu <= fx) {
      (u >= x ? a : b) = x;
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      (u < x ? a : b) = u;
      if (fu <= fw || w == x) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu;
      }
    }
  }
  return {x, -fx};
}

// maximiseAlong on windows of halfWidth around the current best, moved on while
// the best lies near a window's edge (the maximum lies beyond it) and gains
// something there, within [lowest, highest].
template <class F>
SearchPoint maximiseFrom(const F& f, double start, double halfWidth, double lowest, double highest) {
  SearchPoint best{start, 0};
  for (int window = 0; window < 20; ++window) {
    const double x = best.x;
    const double lo = std::fmax(lowest, x - halfWidth), hi = std::fmin(highest, x + halfWidth);
    const SearchPoint next = maximiseAlong(f, x, lo, hi);
    const bool nearEdge = (next.x - lo < 0.05 * halfWidth && lo > lowest) || (hi - next.x < 0.05 * halfWidth && hi < highest);
    const bool gained = window == 0 || gainsSomething(best.value, next.value);
    best = next;
    if (!nearEdge || !gained) break;
  }
  return best;
}

// A point of a golden-section search, with the state its evaluation left.
template <class State>
struct CarriedPoint {
  double x;
  double value;
  State state;
};

// The better of the two inner points of a golden-section search of f on
// [lo, hi], after at most steps sections or once the bracket is narrower than
// width; f(x, state) gives the value at x and updates state, which starts as
// the state of the point it replaces (the first two as start). A value that
// is not a number moves the bracket as the lower one.
template <class State, class F>
CarriedPoint<State> goldenSectionMaximum(const F& f, double lo, double hi, const State& start, int steps,
                                         double width) {
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
  State stateA = start, stateB = start;
  double fa = f(a, stateA), fb = f(b, stateB);
  for (int step = 0; step < steps && hi - lo > width; ++step) {
    if (fa < fb) {
      lo = a;
      a = b, fa = fb, stateA = stateB;
      b = lo + golden * (hi - lo);
      fb = f(b, stateB);
    } else {
      hi = b;
      b = a, fb = fa, stateB = stateA;
      a = hi - golden * (hi - lo);
      fa = f(a, stateA);
    }
  }
  return fa > fb ? CarriedPoint<State>{a, fa, stateA} : CarriedPoint<State>{b, fb, stateB};
}

}  // namespace tessel

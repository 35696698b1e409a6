// The plain composition of the run that the fast code must match bit for bit:
// a forward table of two doubles a bin, a logarithm and an exponential for
// every weight and step, the library floor, getline with stream extraction per
// line, and an output stream per result line.
#pragma once

#include "countmodel.hpp"
#include "differencemodel.hpp"
#include "numerics.hpp"
#include "observations.hpp"
#include "resultfile.hpp"
#include "sampler.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// The project's names, for the declarations below and the files that include them.
using namespace tessel;

namespace reference {

inline double unran(int32_t* s1, int32_t* s2, int32_t* s3) {
  const auto step = [](int32_t c, uint32_t m, int32_t modulus) {
    return static_cast<int32_t>(static_cast<uint32_t>(c) * m) % modulus;
  };
  *s1 = step(*s1, 171, 30269);
  *s2 = step(*s2, 172, 30307);
  *s3 = step(*s3, 170, 30323);
  double x = *s1 / 30269.0 + *s2 / 30307.0;
  x = x + *s3 / 30323.0;
  return x - std::floor(x);
}

// The count model weighing every bin from the two Poisson probabilities.
struct CountModel {
  double lambdaForeground, lambdaBackground;
  EmissionPair pairFor(int32_t v) const {
    if (v == 0) return {1.0, 0.0, 0, 0};
    if (v > CountCeiling) return {0.0, 1.0, 0, 0};
    const double pb = std::exp(logPoisson(v, lambdaBackground));
    const double pf = std::exp(logPoisson(v, lambdaForeground));
    double w0;
    if (pb + pf == 0)
      w0 = 1 / (1 + std::exp(logPoisson(v, lambdaForeground) - logPoisson(v, lambdaBackground)));
    else
      w0 = pb / (pb + pf);
    return {w0, 1 - w0, 0, 0};
  }
};

// The difference model reading its two tables for every bin.
struct DifferenceModel {
  const DifferenceTables* tables;
  double first, second, background;
  EmissionPair pairFor(int32_t v) const {
    if (v <= 0) return {1.0, 0.0, 0, 0};
    if (v >= DifferenceTableSize) return {0.0, 1.0, 0, 0};
    const double b = tables->background[v], f = tables->foreground[v];
    if (b == 0 && f == 0) {
      const auto logEntry = [v](double r1, double r2) {
        std::vector<double> terms;
        for (int32_t j = 0; j < DifferenceTableSize - v; ++j) terms.push_back(logPoisson(v + j, r1) + logPoisson(j, r2));
        double largest = terms[0];
        for (double t : terms) largest = std::max(largest, t);
        if (largest == -std::numeric_limits<double>::infinity()) return largest;
        double sum = 0.0;
        for (double t : terms) sum += std::exp(t - largest);
        return largest + std::log(sum);
      };
      const auto halfLargest = [v](double r1, double r2) {
        double largest = -std::numeric_limits<double>::infinity();
        for (int32_t j = 0; j < DifferenceTableSize - v; ++j)
          largest = std::max(largest, logPoisson(v + j, r1) / 2 + logPoisson(j, r2) / 2);
        return largest;
      };
      double logOdds = logEntry(first, second) - logEntry(background, background);
      if (std::isnan(logOdds)) logOdds = 2 * (halfLargest(first, second) - halfLargest(background, background));
      const double w0 = 1 / (1 + std::exp(logOdds));
      return {w0, 1.0 - w0, 0, 0};
    }
    const double w0 = b / (b + f);
    return {w0, 1.0 - w0, 0, 0};
  }
};

struct Path {
  std::vector<int32_t> states;
  std::vector<double> probabilities;
  std::vector<int32_t> binValues;
};

// The sampler on bin values already built, seeded with the given state, with
// the enter probability and `a`.
template <class Model>
Path pathFinder(const std::vector<int32_t>& binValues, const Model& model, double enter, double a, int32_t s1,
                int32_t s2, int32_t s3) {
  const size_t L = binValues.size();
  const double T[2][2] = {{1 - enter, enter}, {1 - a, a}};
  double lnT[2][2];
  for (int f = 0; f < 2; ++f)
    for (int t = 0; t < 2; ++t) lnT[f][t] = std::log(T[f][t]);

  std::vector<double> forward(2 * L);
  forward[0] = 0;
  forward[1] = LogZero;
  for (size_t i = 1; i < L; ++i) {
    const EmissionPair w = model.pairFor(binValues[i]);
    const double F0p = forward[2 * i - 2], F1p = forward[2 * i - 1];
    const double D0 = ((lnT[1][0] + F1p) - F0p) - lnT[0][0];
    const double D1 = ((lnT[1][1] + F1p) - F0p) - lnT[0][1];
    double& F0 = forward[2 * i];
    double& F1 = forward[2 * i + 1];
    if (w.w0 == 0) {
      F0 = LogZero;
      F1 = 0;
      continue;
    }
    if (w.w1 == 0) {
      F0 = 0;
      F1 = LogZero;
      continue;
    }
    if (D0 < 0)
      F0 = ((std::log(w.w0) + F0p) + lnT[0][0]) + std::log(std::exp(D0) + 1);
    else
      F0 = ((std::log(w.w0) + F1p) + lnT[1][0]) + std::log(std::exp(-D0) + 1);
    if (D1 < 0)
      F1 = ((std::log(w.w1) + F0p) + lnT[0][1]) + std::log(std::exp(D1) + 1);
    else
      F1 = ((std::log(w.w1) + F1p) + lnT[1][1]) + std::log(std::exp(-D1) + 1);
  }

  Path path{std::vector<int32_t>(L), std::vector<double>(L), binValues};
  size_t j = L - 1;
  double p0 = 1 / (std::exp(forward[2 * j + 1] - forward[2 * j]) + 1);
  path.probabilities[j] = 1 - p0;
  double u = unran(&s1, &s2, &s3);
  path.states[j] = p0 >= u ? 0 : 1;
  for (size_t i = L - 1; i-- > 0;) {
    const int s = path.states[i + 1];
    const double r = T[1][s] / T[0][s];
    if (r == 0 || r == std::numeric_limits<double>::infinity())  // applied as a logarithm
      p0 = 1 / (std::exp((forward[2 * i + 1] - forward[2 * i]) + (lnT[1][s] - lnT[0][s])) + 1);
    else
      p0 = 1 / (std::exp(forward[2 * i + 1] - forward[2 * i]) * r + 1);
    path.probabilities[i] = 1 - p0;
    u = unran(&s1, &s2, &s3);
    path.states[i] = p0 >= u ? 0 : 1;
  }
  return path;
}

// The enter probability of its numerator, and `a` of a width in bins.
inline double enterOf(double numerator) { return numerator / ScaleDivisor; }
inline double stayOf(double width) { return std::exp(std::log(0.5) * (1 / width)); }

// The same with the enter and stay probabilities of a run's transition.
template <class Model>
Path pathFinder(const std::vector<int32_t>& binValues, const Model& model, const Transition& transition, int32_t s1,
                int32_t s2, int32_t s3) {
  return pathFinder(binValues, model, transition.enter, transition.stay, s1, s2, s3);
}

// The records of an observation file: getline, then stream extraction.
inline void readRecords(const std::string& name, std::vector<int32_t>& bins, std::vector<double>& values) {
  std::ifstream in(name);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int32_t bin;
    double value;
    if (fields >> bin >> value) {
      bins.push_back(bin);
      values.push_back(value);
    }
  }
}

// Records applied to the bins of a chromosome in file order: the index in the
// chromosome, the value within 32 bits, the program's rule; the first record
// that fails names the refusal.
struct Applied {
  std::vector<int32_t> binValues;
  std::string refusal;  // empty when every record was applied
};

inline Applied applyRecords(const std::vector<int32_t>& bins, const std::vector<double>& values, int32_t L,
                            const ValueRule& rule) {
  Applied applied{std::vector<int32_t>(static_cast<size_t>(L), 0), ""};
  for (size_t k = 0; k < bins.size(); ++k) {
    const int32_t bin = bins[k];
    if (bin < 0 || bin >= L) {
      applied.refusal = std::to_string(bin) + " **" + std::to_string(bins.size());
      break;
    }
    if (!(values[k] > -2147483649.0 && values[k] < 2147483648.0)) {
      applied.refusal = "Value out of range at bin " + std::to_string(bin);
      break;
    }
    const int32_t value = static_cast<int32_t>(values[k]);
    if (rule.accepts != nullptr && !rule.accepts(value)) {
      applied.refusal = rule.refusal(value, bin);
      break;
    }
    applied.binValues[static_cast<size_t>(bin)] = value;
  }
  return applied;
}

// The result file through an output stream in its default format.
inline std::string resultText(const Path& path) {
  std::ostringstream out;
  for (size_t i = 0; i < path.states.size(); ++i)
    if (path.probabilities[i] > ReportThreshold)
      out << i << '\t' << path.states[i] << '\t' << path.probabilities[i] << '\t' << path.binValues[i] << '\n';
  return out.str();
}

}  // namespace reference

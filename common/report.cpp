// Console lines of a run.
#include "report.hpp"

#include "console.hpp"

namespace tessel {

// Builds the console lines of a run from the values passed in, each formatted by formatNumber and
// handed to say, with no state kept between calls.
void printRecordCount(int32_t count) { say("There are " + formatNumber(int64_t{count}) + " nonzero counts."); }

void printRates(double lambdaForeground, double lambdaBackground) {
  say("lambda foreground = " + formatNumber(lambdaForeground) + ", lambda background = " +
      formatNumber(lambdaBackground));
}

// Neither line carries labels, so the order of the values is all that tells them apart.
void printParameterLines(double rateFactor, double rateFirst, double rateSecond, double backgroundRate,
                         const Transition& transition) {
  say(formatNumber(rateFactor) + " " + formatNumber(rateFirst) + " " + formatNumber(rateSecond) + " " +
      formatNumber(backgroundRate));
  say(formatNumber(transition.cappedWidth) + " " + formatNumber(transition.width));
}

void printWidthLine(const Transition& transition) {
  say("width=" + formatNumber(transition.width) + " a=" + formatNumber(transition.stay));
}

// Differs from printWidthLine only in the blank after each equals sign.
void printSpacedWidthLine(const Transition& transition) {
  say("width= " + formatNumber(transition.width) + " a= " + formatNumber(transition.stay));
}

}  // namespace tessel

// Console lines of a run.
#include "report.hpp"

#include "console.hpp"

#include <string>
#include <string_view>

namespace tessel {

// The braces in int64_t{count} allow widening but would not compile if the count became a type
// that could lose digits.
void printRecordCount(int32_t count) { say("There are " + formatNumber(int64_t{count}) + " nonzero counts."); }

namespace {

// Notes are not console lines: they go beside them, so the console stays as it is.
void noteChanged(int32_t changed, int32_t records, std::string_view what) {
  // Zero changes print nothing. With 3 of 100 values changed, the note begins "Note: 3 of 100
  // values" and the caller's words finish the sentence.
  if (changed == 0) return;
  sayOnStandardError("Note: " + formatNumber(int64_t{changed}) + " of " + formatNumber(int64_t{records}) +
                     " values " + std::string(what));
}

}  // namespace

void printFractionNote(const ValueChanges& changes) {
  noteChanged(changes.fractional, changes.records, "had a fraction and were truncated toward zero");
}

void printNegativeNote(const ValueChanges& changes) {
  noteChanged(changes.negative, changes.records, "were negative and weighed as 0");
}

// Kept apart from the printing so that the same wording can be used without writing to the
// console.
std::string ratesText(double lambdaForeground, double lambdaBackground) {
  return "lambda foreground = " + formatNumber(lambdaForeground) + ", lambda background = " +
         formatNumber(lambdaBackground);
}

void printRates(double lambdaForeground, double lambdaBackground) { say(ratesText(lambdaForeground, lambdaBackground)); }

// Two calls of say give two lines; the capped width comes before the width, so swapping them would
// go unnoticed in the output.
void printParameterLines(double rateFactor, double rateFirst, double rateSecond, double backgroundRate,
                         const Transition& transition) {
  say(formatNumber(rateFactor) + " " + formatNumber(rateFirst) + " " + formatNumber(rateSecond) + " " +
      formatNumber(backgroundRate));
  say(formatNumber(transition.cappedWidth) + " " + formatNumber(transition.width));
}

void printWidthLine(const Transition& transition) {
  say("width=" + formatNumber(transition.width) + " a=" + formatNumber(transition.stay));
}

// Differs from printWidthLine in the blank after each equals sign, so joining the two would change
// one program's console text.
void printSpacedWidthLine(const Transition& transition) {
  say("width= " + formatNumber(transition.width) + " a= " + formatNumber(transition.stay));
}

}  // namespace tessel

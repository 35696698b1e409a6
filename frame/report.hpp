// The console lines of a run, each printed by one function, called from main in
// the order of the run.
#pragma once

#include "observations.hpp"
#include "transition.hpp"

#include <cstdint>
#include <string>

namespace tessel {

// "There are <N> nonzero counts."
void printRecordCount(int32_t count);
// On standard error, only when some value had one: "Note: <k> of <N> values had a
// fraction and were truncated toward zero".
void printFractionNote(const ValueChanges& changes);
// tesselminus, on standard error, only when some difference was negative:
// "Note: <k> of <N> values were negative and weighed as 0".
void printNegativeNote(const ValueChanges& changes);
// tessel: "lambda foreground = <rate>, lambda background = <rate>"
void printRates(double lambdaForeground, double lambdaBackground);
// The text of that line, which tesselfit also reports for the rates it fitted.
std::string ratesText(double lambdaForeground, double lambdaBackground);
// tesselminus: "<P6> <first rate> <second rate> <background rate>", then
// "<capped width parameter> <width>".
void printParameterLines(double rateFactor, double rateFirst, double rateSecond, double backgroundRate,
                         const Transition& transition);
// tessel: "width=<width> a=<a>"
void printWidthLine(const Transition& transition);
// tesselminus: "width= <width> a= <a>"
void printSpacedWidthLine(const Transition& transition);

}  // namespace tessel

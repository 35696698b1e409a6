// The two programs as the end-to-end and bad-input tables run them: a valid
// parameter file of each and the console lines a run of it prints.
#pragma once

#include <string>

struct TestedProgram {
  std::string name;
  std::string path;
  std::string parameters;      // a valid parameter file
  std::string parameterLines;  // printed before the observations are read
  std::string modelLines;      // printed after the record count line, for bin size 200
};

inline const TestedProgram Tessel{"tessel", TESSEL_PROGRAM, "279\n50\n10\n800\n0\n1\n", "",
                                  "lambda foreground = 5, lambda background = 0.1\nwidth=4 a=0.840896\n"};
inline const TestedProgram Minus{"tesselminus", TESSELMINUS_PROGRAM,
                                 "10\n60000000\n10000000\n2790000000\n0\n1\n1000\n", "1 6 1 1\n800 4\n",
                                 "width= 4 a= 0.840896\n"};

// The record count line.
inline std::string counted(int n) { return "There are " + std::to_string(n) + " nonzero counts.\n"; }

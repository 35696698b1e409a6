// Test support: the lines of a program's output, the tab-separated fields of
// a line, and the named values of a parameter file or of describe's lines.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// name<TAB>value lines, comment lines (#) left out.
inline std::map<std::string, std::string> valuesOf(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const std::string& line : linesOf(text)) {
    const std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() >= 2 && line[0] != '#') values[fields[0]] = fields[1];
  }
  return values;
}

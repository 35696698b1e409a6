// A refusal of tesselfit: the one line that main reports on standard error.
#pragma once

#include <string>
#include <utility>

struct FitRefusal {
  std::string line;
  explicit FitRefusal(std::string text) : line(std::move(text)) {}
};

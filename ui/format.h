// printf-style formatting into a string, for the short texts screens draw
// (a number in a field, a clock, a count). Longer results are cut at 127
// bytes.
#pragma once

#include <cstdio>
#include <string>

namespace dimoria::ui {

template <typename... Args>
std::string formatText(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace dimoria::ui

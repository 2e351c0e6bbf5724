// The lines of a log or a console print that read like a fault: what a run that went well must
// not write, or every reader learns to skip them. Words are matched without regard to case.
#pragma once

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline constexpr std::string_view kErrorLookingWords[] = {
    "not found", "fail",     "error",     "cannot",   "could not", "unable", "refused",
    "denied",    "invalid",  "mismatch",  "timed out", "time out",
    "0x8",  // a failing system result
};

inline std::vector<std::string> errorLookingLines(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::any_of(std::begin(kErrorLookingWords), std::end(kErrorLookingWords),
                    [&](std::string_view word) { return lower.find(word) != std::string::npos; })) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace testing_support

/*
 * Turns the arguments into a FetchOptions in one pass, with options allowed before, between or
 * after URL and FILE. A repeated option keeps its last value.
 */
#include "fetch_options.h"

#include <string_view>
#include <vector>

std::optional<FetchOptions> parseFetchOptions(int argc, char** argv, std::string& error) {
  FetchOptions options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool takesValue = argument == "--md5" || argument == "--log";
    if (takesValue && i + 1 >= argc) {
      error = std::string(argument) + " needs a value";
      return std::nullopt;
    }
    // ++i takes the next word as the value even when it starts with dashes; the check above
    // ensures there is one.
    if (argument == "--md5") options.md5 = argv[++i];
    else if (argument == "--log") options.logFile = argv[++i];
    else if (argument == "--no-progress") options.progress = false;
    else if (argument == "--events") options.events = true;
    else if (argument == "--help") {
      // An empty error with no options tells main() that help was asked for, not that parsing
      // failed.
      error.clear();
      return std::nullopt;
    } else if (argument.starts_with("--")) {
      error = "unknown option " + std::string(argument);
      return std::nullopt;
    } else positional.emplace_back(argument);
  }
  if (positional.size() != 2) {
    error = "expected URL and FILE";
    return std::nullopt;
  }
  options.url = positional[0];
  options.file = positional[1];
  return options;
}

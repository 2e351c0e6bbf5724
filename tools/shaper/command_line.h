// The shaper program's command line: options to ShaperOptions, plus where to write the
// port it was given. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shaper/shaper_options.h"

namespace shaper {

struct ProgramOptions {
  ShaperOptions shaper;
  std::string portFile;
  bool help = false;
};

// "12.5M" = 12500000, "4Mi" = 4194304, "512k", "2G", "1Gi", "100": a count of bytes.
std::optional<double> parseByteCount(std::string_view text);

// 0, or -1 with the reason in *error.
int parseCommandLine(int argc, const char* const* argv, ProgramOptions& out, std::string* error);
std::string usageText();

}  // namespace shaper

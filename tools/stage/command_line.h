// The stage program's command line: options to StageOptions, plus what the program does
// once it listens (print or write the environment lines). Main thread only.
#pragma once

#include <filesystem>
#include <string>

#include "stage/stage_options.h"

namespace stage {

struct ProgramOptions {
  StageOptions stage;
  std::filesystem::path catalogFile;
  bool printEnv = false;
  std::filesystem::path envFile;
  bool help = false;
};

// 0, or -1 with the reason in *error.
int parseCommandLine(int argc, const char* const* argv, ProgramOptions& out, std::string* error);
std::string usageText();

}  // namespace stage

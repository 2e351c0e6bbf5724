// Runs a program with arguments (no shell) and returns its exit status; its output goes to
// a file so a failing test can show it. Tests only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trust_testing {

struct CommandResult {
  int exitStatus = -1;  // -1: could not run, or ended by a signal
  std::string output;   // standard output and error
};

CommandResult runCommand(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {});

}  // namespace trust_testing

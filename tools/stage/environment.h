// The installer's settings that point every service it talks to at a running stage, as
// NAME=value lines for tests, the demo and benchmarks. Any thread, while the stage runs.
#pragma once

#include <string>
#include <vector>

#include "stage/stage_state.h"

namespace stage {

struct EnvironmentLine {
  std::string name;
  std::string value;
};

std::vector<EnvironmentLine> environmentLines(const StageState& state);
// "NAME=value\n" for each line.
std::string environmentText(const std::vector<EnvironmentLine>& lines);

}  // namespace stage

// The switches the demo setup was given, read the way each system's setups read them.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> setupArguments(int argc, char** argv);

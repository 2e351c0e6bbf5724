/*
 * Passes on argv without the program name, already split into words.
 */
#include "setup_arguments.h"

std::vector<std::string> setupArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

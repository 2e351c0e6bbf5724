// What the Windows program carries in its resources and its console. The Linux program links
// its skin in as a byte blob and is a console program already, so only Windows implements
// these (win/program_resource_win.cc). Any thread.
#pragma once

#include <span>

namespace platform {

// The bytes of resource `id` of type `type` in the running program; empty when it has none.
// They live as long as the process.
std::span<const unsigned char> programResource(int id, const char* type);

// A program of the GUI subsystem started from a console prints into that console from now on;
// false when its starter has none.
bool attachParentConsole();

}  // namespace platform

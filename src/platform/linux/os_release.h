// Reads the os-release file format (KEY=value lines, values optionally quoted with shell
// quoting) for the system's name. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::linux_os {

// PRETTY_NAME, else NAME and VERSION joined by a blank; empty when neither is there.
std::string osReleaseName(std::string_view content);

}  // namespace platform::linux_os

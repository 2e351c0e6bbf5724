// The kernel's sign-file, unpacked from Debian's linux-kbuild package (downloaded with
// apt-get, not installed) into the build folder on first use. Tests only.
#pragma once

#include <filesystem>

namespace trust_testing {

// The program's path; empty (with the reason in `error`) when it cannot be had.
std::filesystem::path kernelSignFile(std::string& error);

}  // namespace trust_testing

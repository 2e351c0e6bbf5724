// The file version of an executable as text, "%d.%d.%d.%d", for the installer's own
// version in logs and telemetry. Reentrant.
#pragma once

#include <string>

namespace FuntionImpl {

// From a PE file's version resource or our ELF executable's version note; empty when the
// file cannot be read or carries no version.
std::string fileVersionText(const std::string& path);

}  // namespace FuntionImpl

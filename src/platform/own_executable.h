// Where the running program's own file is: the folder that the web-log component's failure
// log and cookie file live in. Started from the distributable, that is the file the user
// started, not its unpacked copy. Reentrant; any thread.
#pragma once

#include <filesystem>

namespace platform {

// The running executable's path; empty when the system does not tell.
std::filesystem::path ownExecutablePath();

}  // namespace platform

// Where the running program's own file is: the folder that the web-log component's failure
// log and cookie file live in. Started from the distributable, that is the file the user
// started, not its unpacked copy. Reentrant; any thread.
//
// Run from the distributable's memory file, the process would be listed (ps, top) under the
// descriptor's number or the memory file's name: it takes the started file's name instead.
#pragma once

#include <filesystem>

namespace platform {

// The running executable's path; empty when the system does not tell.
std::filesystem::path ownExecutablePath();

// Names the process after ownExecutablePath() when that is not the file it runs from. Call it
// first in main, before other threads start.
void nameProcessAfterOwnFile();

}  // namespace platform

// Finding the installed product's program and starting it: directly, as a child that keeps
// this program's rights, or detached for the desktop session. Holds no window: any thread
// (the finish button on the window thread, the launch-hint window's worker on its own).
#pragma once

#include <optional>
#include <string>

class CConfigure;
class EventSink;

// The first folder of the tree under `folder` (depth first, in the order the system lists
// them) that holds a file `fileName`; the path of that file, or empty.
std::string FindFileInTree(const std::string& folder, const std::string& fileName);

// The installed product's program: Process_name in the installation directory, else in the
// tree under it. Empty when the configuration is not loaded, the directory is absent, the
// name is not a plain file name, or nothing is found.
std::string GetProductExePath(const CConfigure& configure, const std::optional<std::string>& installDir);

// Starts the product named by `quotedPath` ("\"/opt/Corvane/Wayloft/Wayloft.exe\"").
// adminFlag not 0: a child process in the product's folder; 0: detached for the desktop.
// 0 started, -1 failed (logged, and the "StartWindowError" event sent to `events`).
int StartTargetMainExe(std::string quotedPath, int adminFlag, EventSink* events);

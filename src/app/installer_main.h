// The installer process from its entry to its end: the debug console switch, the window
// class from the embedded skin, the single-instance rule, the firewall, the main window and
// its message loop. Runs on the process's first thread, which becomes the window thread.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "telemetry/event_sink.h"
#include "window/install_workflow.h"
#include "window/process_exit.h"

namespace app {

inline constexpr const char* kWindowTitle = "Wayloft";
inline constexpr const char* kDebugCommandLine = "debug";

// The whole command line after the program name, its words joined by blanks.
std::string commandLineOf(int argc, char** argv);

using WorkflowFactory =
    std::function<std::unique_ptr<window::InstallWorkflow>(EventSink& events, window::ProcessExit& exit)>;

// Starts the installer; ends the process with 0 (every path, second instances too) and
// does not return.
[[noreturn]] void runInstaller(const std::string& commandLine, std::span<const unsigned char> skinZip,
                               const WorkflowFactory& makeWorkflow);

}  // namespace app

// The install workflow the program gives its main window: the real install thread, and on
// the finish button the product's launch (or, in package mode, the downloaded file shown).
// Window thread.
#pragma once

#include <memory>

#include "telemetry/event_sink.h"
#include "window/install_workflow.h"
#include "window/process_exit.h"

namespace app {

std::unique_ptr<window::InstallWorkflow> makeProductWorkflow(EventSink& events, window::ProcessExit& exit);

}  // namespace app

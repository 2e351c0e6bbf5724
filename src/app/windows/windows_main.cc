// Wayloft-online-setup.exe: the installer's entry on Windows, a program of the GUI subsystem.
// The skin comes from its resource 138 ("ZIPRES"); started with `debug` from a console, it
// prints into that console as the console build of the original did.
#include <cstdio>

#include "app/installer_main.h"
#include "app/product_workflow.h"
#include "platform/program_resource.h"
#include "tables/build_numbers.h"
#include "telemetry/i_web_log.h"

namespace {

// The web-log component's exports are for other programs; this keeps the linker from
// dropping them with the archive member nothing here calls.
[[maybe_unused]] void* volatile keptExports[] = {reinterpret_cast<void*>(&CreateExportObj),
                                                 reinterpret_cast<void*>(&DestroyExportObj)};

}  // namespace

int main(int argc, char** argv) {
  const std::string commandLine = app::commandLineOf(argc, argv);
  if (commandLine == app::kDebugCommandLine) platform::attachParentConsole();
  const auto skin = platform::programResource(tables::kSkinResourceId, "ZIPRES");
  if (skin.empty()) {
    std::fputs("Wayloft online installer: resource 138 is missing\n", stderr);
    return 1;
  }
  app::runInstaller(commandLine, skin, app::makeProductWorkflow);
}

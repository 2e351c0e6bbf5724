// wayloft-online-setup: the installer's entry. Everything happens in app::runInstaller; here
// the install workflow is put together with the product launch of its finish button.
#include <memory>

#include "app/installer_main.h"
#include "install/real_install_workflow.h"
#include "launch/launch_product.h"
#include "platform/own_executable.h"
#include "wayloft_skin_zip.h"

int main(int argc, char** argv) {
  platform::nameProcessAfterOwnFile();
  app::runInstaller(app::commandLineOf(argc, argv), wayloft_skin_zip(),
                    [](EventSink& events, window::ProcessExit& exit) -> std::unique_ptr<window::InstallWorkflow> {
                      auto workflow = std::make_unique<install::RealInstallWorkflow>(&events);
                      workflow->setLaunchActions(
                          [&events, &exit](window::InstallUIMainWnd& wnd) { launch::LaunchProduct(wnd, events, exit); },
                          [](window::InstallUIMainWnd& wnd) { launch::RevealDownloadedFile(wnd); });
                      return workflow;
                    });
}

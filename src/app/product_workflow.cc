/*
 * Creates the install workflow and hands it two actions, one launching the product and one
 * revealing the downloaded file.
 */
#include "app/product_workflow.h"

#include "install/real_install_workflow.h"
#include "launch/launch_product.h"

namespace app {

std::unique_ptr<window::InstallWorkflow> makeProductWorkflow(EventSink& events, window::ProcessExit& exit) {
  auto workflow = std::make_unique<install::RealInstallWorkflow>(&events);
  // The launch action holds events and exit by reference, so both must outlive its last call.
  workflow->setLaunchActions(
      [&events, &exit](window::InstallUIMainWnd& wnd) { launch::LaunchProduct(wnd, events, exit); },
      [](window::InstallUIMainWnd& wnd) { launch::RevealDownloadedFile(wnd); });
  return workflow;
}

}  // namespace app

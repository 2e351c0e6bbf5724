#include "app/installer_main.h"

#include <cstdio>
#include <iostream>
#include <ostream>
#include <streambuf>

#include "app/downloader_id_text.h"
#include "log/log.h"
#include "platform/firewall.h"
#include "platform/own_executable.h"
#include "platform/single_instance.h"
#include "platform/tls_roots.h"
#include "skinkit/application.h"
#include "system/firewall_authorization.h"
#include "tables/build_numbers.h"
#include "telemetry/event_reporter.h"
#include "window/install_ui_main_wnd.h"

namespace app {
namespace {


// Where the console's prints go when there is no console.
class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The firewall entry; its prints reach the console only in debug runs. The result does not
// matter: start-up goes on whatever the firewall says. A system without such a firewall is
// not asked.
void authorizeInFirewall(bool console) {
  const auto session = platform::openFirewallSession();
  if (!session) return;
  DiscardingBuffer discard;
  std::ostream nowhere(&discard);
  FuntionImpl::authorizeInFirewall(*session, platform::ownExecutablePath().string(), console ? std::cout : nowhere);
  std::cout.flush();
}

// Brings the main window forward at a second start's request; the window thread does it.
void presentWindow(window::InstallUIMainWnd& wnd, const std::string& activationToken) {
  wnd.post([&wnd, activationToken] { wnd.present(activationToken); });
}

}  // namespace

std::string commandLineOf(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

void runInstaller(const std::string& commandLine, std::span<const unsigned char> skinZip,
                  const WorkflowFactory& makeWorkflow) {
  const bool console = commandLine == kDebugCommandLine;
  logging::setStandardOutputCopy(console);
  if (console) {
    std::cout << "test" << std::endl;
  }

  // The window test: a running instance of this build brings its window forward instead.
  const std::string className = windowClassNameFromSkin(skinZip);
  if (!className.empty() && platform::askRunningInstanceToPresent(className)) {
    std::fflush(nullptr);
    std::_Exit(0);
  }

  skinkit::Application application;
  application.addZipResource(tables::kSkinResourceId, skinZip);
  window::RealProcessExit processExit(application);
  authorizeInFirewall(console);
  if (!platform::hasTlsRoots()) LOG(WARNING) << " No CA bundle found: HTTPS requests will fail their verification";

  EventReporter& reporter = EventReporter::instance();
  const std::unique_ptr<window::InstallWorkflow> workflow = makeWorkflow(reporter, processExit);
  window::MainWindowServices services;
  services.events = &reporter;
  services.workflow = workflow.get();
  services.processExit = &processExit;
  services.setReportContext = [&reporter](int siteId, const std::string& productName,
                                          const std::string& extraDownloadUrl, bool cd8Flag) {
    reporter.setReportContext(siteId, productName, extraDownloadUrl, cd8Flag);
  };
  services.className = className;
  window::InstallUIMainWnd mainWindow(application, std::move(services));
  mainWindow.create(nullptr, kWindowTitle, {0, 0, 600, 400});

  std::unique_ptr<platform::InstanceLock> lock;
  const std::string lockName = "KVA_Downloader_" + std::to_string(mainWindow.session().Downloader_id);
  const int locked = platform::InstanceLock::acquire(lockName, lock);
  if (locked == platform::kInstanceLockHeldElsewhere) {
    LOG(INFO) << " Already exist instance, id is: " << mainWindow.session().Downloader_id;
    processExit.exitProcess(0);
  }
  if (locked != platform::kInstanceLockAcquired) {
    LOG(INFO) << " Instance lock " << lockName << " unavailable, going on without it";
  }

  // Only the instance that shows its window answers later starts.
  const auto listener = platform::PresentRequestListener::listen(
      className, [&mainWindow](const std::string& activationToken) { presentWindow(mainWindow, activationToken); });
  mainWindow.centerWindow();
  mainWindow.show(true);
  application.run();
  // Worker threads may still hold the window: the process ends without unwinding them.
  processExit.exitProcess(0);
  std::_Exit(0);
}

}  // namespace app

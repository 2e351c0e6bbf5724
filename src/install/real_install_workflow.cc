#include "install/real_install_workflow.h"

#include "config/configure.h"
#include "install/download_files.h"
#include "install/start_installation.h"
#include "platform/own_executable.h"
#include "system/operating_system.h"
#include "session/install_session.h"
#include "window/install_ui_main_wnd.h"
#include "steps/async_download_info.h"
#include "steps/cross_end_check.h"
#include "steps/libcurl_text_fetch.h"
#include "steps/sub_program_info.h"

namespace install {

RealInstallWorkflow::RealInstallWorkflow(EventSink* events, InstallServices services)
    : services_(std::move(services)) {
  services_.events = events;
}

RealInstallWorkflow::~RealInstallWorkflow() {
  if (run_) run_->stop();
  queries_->stop();
}

void RealInstallWorkflow::startBackgroundQueries(window::InstallUIMainWnd&) {
  windowThread_.check("InstallWorkflow::startBackgroundQueries");
  const bool wow64 = services_.isWow64 ? services_.isWow64() : FuntionImpl::isWow64();
  const std::filesystem::path program = platform::ownExecutablePath();

  InstallSession& state = session();
  AsyncDownloadInfo info{state.configure.get(), &state.installStarted, {}, queryStartDelay_};
  info.query.fetch = libcurlTextFetch(false);
  info.query.wow64 = wow64;
  info.query.programFolder = program.parent_path();
  info.query.events = services_.events;
  queries_->startThread([info] { AsyncGetCbsInfoThreadFunc(info); });

  CrossEndCheck check{program.string(), program.parent_path(), state.configure->Site_id, &state.spTrackEnabled,
                      libcurlTextFetch(false), queryStartDelay_};
  queries_->startThread([check] { VerifyCrossEndIdThreadFunc(check); });
}

void RealInstallWorkflow::startSubProgramQuery(window::InstallUIMainWnd&) {
  windowThread_.check("InstallWorkflow::startSubProgramQuery");
  const bool wow64 = services_.isWow64 ? services_.isWow64() : FuntionImpl::isWow64();
  InstallSession& state = session();
  SubProgramQuery query{state.configure->Downloader_id, wow64, state.downloadFolder, &state.subPrograms,
                        libcurlTextFetch(false), queryStartDelay_};
  queries_->startThread([query] { GetSubProgramInfoThreadFunc(query); });
}

void RealInstallWorkflow::StartInstallation(window::InstallUIMainWnd& window) {
  windowThread_.check("InstallWorkflow::StartInstallation");
  install::StartInstallation(session(), window, services_, run_);
}

void RealInstallWorkflow::LaunchProduct(window::InstallUIMainWnd& window) {
  windowThread_.check("InstallWorkflow::LaunchProduct");
  if (launchProduct_) launchProduct_(window);
}

void RealInstallWorkflow::RevealDownloadedFile(window::InstallUIMainWnd& window) {
  windowThread_.check("InstallWorkflow::RevealDownloadedFile");
  if (revealDownloadedFile_) revealDownloadedFile_(window);
}

void RealInstallWorkflow::clearAppData(window::InstallUIMainWnd& window) {
  windowThread_.check("InstallWorkflow::clearAppData");
  install::clearAppData(session(), window);
}

void RealInstallWorkflow::windowClosing(window::InstallUIMainWnd&) {
  windowThread_.check("InstallWorkflow::windowClosing");
  if (run_) run_->stop();
  // The queries end by themselves: each waits for at most one request.
  queries_->stop();
}

void RealInstallWorkflow::setLaunchActions(WindowAction launchProduct, WindowAction revealDownloadedFile) {
  windowThread_.check("InstallWorkflow::setLaunchActions");
  launchProduct_ = std::move(launchProduct);
  revealDownloadedFile_ = std::move(revealDownloadedFile);
}

}  // namespace install

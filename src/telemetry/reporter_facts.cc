/*
 * Collects the facts for the event dimensions from the system helpers: three texts are fetched at
 * once, while the channel name stays a lookup to be called later.
 */
#include "telemetry/reporter_facts.h"

#include "platform/own_executable.h"
#include "system/channel_name.h"
#include "system/file_version.h"
#include "system/operating_system.h"
#include "system/ui_language_name.h"

ReporterFacts ReporterFacts::current() {
  ReporterFacts facts;
  facts.installerVersion = FuntionImpl::fileVersionText(platform::ownExecutablePath().string());
  facts.osText = FuntionImpl::windowsName() + (FuntionImpl::isWow64() ? " 64bit" : " 32bit");
  facts.uiLanguageName = FuntionImpl::uiLanguageName();
  // Captures nothing, so copies of it stay valid after this call returns.
  facts.channelName = [](int siteId, const std::string& extraDownloadUrl) {
    return FuntionImpl::channelName(siteId, extraDownloadUrl);
  };
  return facts;
}

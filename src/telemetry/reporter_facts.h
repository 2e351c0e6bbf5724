// What the funnel events say about the installer and the machine in their custom
// dimensions, computed once when the reporter is made. current() asks the system; tests
// build their own. Made on one thread, then only read.
#pragma once

#include <functional>
#include <string>

struct ReporterFacts {
  std::string installerVersion;  // "%d.%d.%d.%d" of the running executable; may be empty
  std::string osText;            // Windows name, then " 64bit" or " 32bit"
  std::string uiLanguageName;    // "<language>_<region>"
  std::function<std::string(int siteId, const std::string& extraDownloadUrl)> channelName;

  static ReporterFacts current();
};

// WriteProductLanguage: hands the chosen language to the installed product through the
// registry, where the build's Downloader_id says the product reads it. Install thread.
#pragma once

#include <string>

namespace window {

inline constexpr const char* kProductLanguageKey = "Software\\Corvane\\Wayloft";

// True when the value was written; registry failures answer false and are not reported.
bool WriteProductLanguage(int downloaderId, int languageIndex, const std::string& softwareName);

}  // namespace window

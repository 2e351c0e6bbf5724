// WriteProductLanguage: hands the chosen language to the installed product through the
// registry, where the build's Downloader_id says the product reads it. Install thread.
#pragma once

#include <string>

namespace window {

inline constexpr const char* kProductLanguageKey = "Software\\Corvane\\Wayloft";

// True when the value was written; a failure is logged and answers false, nothing else: the
// product then starts in its own default language.
bool WriteProductLanguage(int downloaderId, int languageIndex, const std::string& softwareName);

}  // namespace window

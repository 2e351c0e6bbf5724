// VerifyCrossEndIdThreadFunc: asks the update server whether the tracking id in this
// program's own file name ("..._a1b2.exe") is valid, and turns the tracking hand-over to the
// product installer off when it is not. Runs once, on its own thread, from the main window's
// initialisation.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "steps/text_fetch.h"

struct CrossEndCheck {
  std::string programPath;             // the running executable
  std::filesystem::path programFolder;  // where "cv_downloader.cfg" may lie
  int siteId = 0;                      // the configuration's
  std::atomic<bool>* spTrackEnabled = nullptr;
  TextFetch fetch;                     // empty: no HTTP tool could be made
  std::chrono::milliseconds startDelay{1000};
};

// The part of the file name between its last "_" and its last "."; absent when it has none
// of either, or when the last "." comes first.
std::optional<std::string> crossEndId(std::string_view programPath);

// "/download/checkCross?cross_end_id=" on the server the marker and the site choose, over
// settings::updateQueryScheme().
std::string crossEndCheckUrl(const std::string& id, bool marker, int siteId);

// The decimal number between "\"status\":" and the next ","; absent when either is missing.
std::optional<long> crossEndStatus(std::string_view body);

// Returns 0.
int VerifyCrossEndIdThreadFunc(const CrossEndCheck& check);

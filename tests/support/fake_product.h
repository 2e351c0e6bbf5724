// A stand-in for the installed product: a script named Wayloft.exe that writes its working
// folder into "started" beside itself, and a bounded wait for that file.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

inline std::filesystem::path writeFakeProduct(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "Wayloft.exe";
  testing_support::writeFile(program, "#!/bin/sh\npwd > started.tmp && mv started.tmp started\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// True when the file appeared within five seconds.
inline bool waitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 250 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

// Tests only: a call made each time a folder has passed its check (checked_folder_win.cc), before
// anything is opened in it, so that a test can move folders at that moment as another process
// could. One at a time; the thread that sets it.
#pragma once

#include <functional>
#include <string>

namespace platform::win {

class ScopedFolderCheckedHookForTesting {
 public:
  explicit ScopedFolderCheckedHookForTesting(std::function<void(const std::string& folder)> hook);
  ScopedFolderCheckedHookForTesting(const ScopedFolderCheckedHookForTesting&) = delete;
  ScopedFolderCheckedHookForTesting& operator=(const ScopedFolderCheckedHookForTesting&) = delete;
  ~ScopedFolderCheckedHookForTesting();
};

}  // namespace platform::win

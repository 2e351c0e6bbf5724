// InstallSession: the state of the installer's runs, owned by the install workflow. The
// configuration record, the facts the window learnt at its start (build, site, language,
// folders) and what the install thread and the background queries share with the window.
// Workers get the session and the run window (window/run_window.h), never the window itself.
//
// Threads: the plain members are written on the window thread before a run or a query starts
// and only read while it runs; the atomic members and the current URL may be used from any
// thread. The configuration record is filled by the background queries and the install
// thread, which take turns through installStarted.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "config/configure.h"
#include "steps/sub_program_lists.h"

class InstallSession {
 public:
  InstallSession() = default;
  InstallSession(const InstallSession&) = delete;
  InstallSession& operator=(const InstallSession&) = delete;

  std::unique_ptr<CConfigure> configure;
  int Downloader_id = 0;
  int Site_id = 0;
  int Language_id = 0;
  int Gif_duration = 0;
  int NeedStart_flag = 0;
  int admin_flag = 0;
  std::atomic<int> languageIndex{0};
  std::atomic<bool> installStarted{false};
  std::atomic<bool> isRetry{false};
  std::atomic<bool> spTrackEnabled{true};
  std::string downloadFolder;
  std::string productFolderName;
  std::string defaultInstallPath;
  std::string runTimestamp;
  SubProgramLists subPrograms;
  std::atomic<int> subProgramIndex{0};
  std::atomic<int> verifyPhaseDone{0};
  std::atomic<int> installPhaseDone{0};

  // The URL the run downloads from. Any thread.
  std::string currentUrl() const;
  void setCurrentUrl(std::string url);

 private:
  mutable std::mutex urlLock_;
  std::string currentUrl_;
};

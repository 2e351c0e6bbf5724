/*
 * Decides from the verification record whether a download left on disk still matches the
 * configuration, and deletes download files. The record is parsed into a version and an MD5, and a
 * mismatch in either removes the download together with its task-info file. clearAppData removes
 * the same pair without looking at a record, at a path built from the labels and the version.
 */
#include "install/download_files.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>

#include "config/configure.h"
#include "download/md5_text.h"
#include "log/log.h"
#include "log/server_text.h"
#include "platform/checked_folder.h"
#include "session/install_session.h"
#include "window/run_window.h"
#include "window/run_paths.h"
#include "steps/installer_invocation.h"

namespace install {
namespace {

constexpr std::size_t kRecordLineLimit = 259;
constexpr std::string_view kRecordSeparator = "###";

void removeIfExists(const std::string& path) { (void)platform::removeCheckedFile(path); }

}  // namespace

std::optional<VerificationRecord> readVerificationRecord(const std::string& downloadPath) {
  const std::optional<std::string> text = platform::readCheckedFile(window::verificationRecordPath(downloadPath), 4096);
  if (!text) return std::nullopt;
  // Without a newline find gives npos, and the whole text is the line.
  std::string line = text->substr(0, text->find('\n'));
  if (line.size() > kRecordLineLimit) line.resize(kRecordLineLimit);
  VerificationRecord record;
  const std::size_t separator = line.find(kRecordSeparator);
  if (separator != std::string::npos) {
    record.version = line.substr(0, separator);
    // For "1.2###ab" the separator is at 3, so the version is "1.2" and the MD5 starts at 6.
    // Without a separator the caller still gets a record, with both parts empty, which differs
    // from no record at all.
    record.md5 = line.substr(separator + kRecordSeparator.size());
  }
  return record;
}

void removeStaleDownload(const std::string& downloadPath, const CConfigure& configure) {
  const auto record = readVerificationRecord(downloadPath);
  // Without a readable record nothing can be judged, so the download stays.
  if (!record) return;
  const bool stale = record->version != configure.Software_version ||
                     (!sameMd5Text(record->md5, configure.Md5) && !sameMd5Text(record->md5, configure.Md5_extra));
  if (stale) removeDownloadAndTaskInfo(downloadPath);
  // Goes last: if the run ends before this, the record is still there for the next one to judge
  // by.
  removeIfExists(window::verificationRecordPath(downloadPath));
}

void removeDownloadAndTaskInfo(const std::string& downloadPath) {
  removeIfExists(downloadPath);
  removeIfExists(window::taskInfoPath(downloadPath));
}

void clearAppData(std::string_view extraDownloadUrlLabel, std::string_view softwareNameLabel,
                  std::string_view softwareVersion) {
  const std::string fileName = window::GetDownloadFileName(extraDownloadUrlLabel, softwareVersion);
  // Checked before the name is joined to the folder, because the result is a path to delete.
  if (!isPlainFileName(fileName)) {
    LOG(INFO) << " clearAppData: unusable file name " << logging::serverText(fileName);
    return;
  }
  const auto folder = window::GetDownloadTempFolder(extraDownloadUrlLabel, softwareNameLabel);
  if (!folder) return;
  // Joined without a separator, so the folder text has to end with one.
  removeDownloadAndTaskInfo(*folder + fileName);
}

void clearAppData(const InstallSession& session, const window::RunWindow& window) {
  window.checkWindowThread("clearAppData");
  clearAppData(window.configureLabelText("Extra_download_url").value_or(""),
               window.configureLabelText("Software_name").value_or(""),
               session.configure ? session.configure->Software_version : std::string());
}

}  // namespace install

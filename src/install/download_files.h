// The files a run leaves beside its download: the task-info file (".xml") and the
// verification record (".db", "<version>###<md5>"). Judging a download left by an earlier
// run, and removing a run's files. Install thread, or the window thread for clearAppData.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CConfigure;
class InstallSession;

namespace window {
class RunWindow;
}

namespace install {

struct VerificationRecord {
  std::string version;
  std::string md5;
};

// The first line of the record (at most 259 characters) split at its first "###"; both
// parts empty when it has none. Absent when the record cannot be opened.
std::optional<VerificationRecord> readVerificationRecord(const std::string& downloadPath);

// A download whose record names another version, or an MD5 (compared in lower case) that is
// neither Md5 nor Md5_extra, goes with its task-info file; the record itself goes whenever it
// could be read.
void removeStaleDownload(const std::string& downloadPath, const CConfigure& configure);

// The file and its task-info file, each when it exists.
void removeDownloadAndTaskInfo(const std::string& downloadPath);

// The installer-mode download (temporary download folder + file name, from the labels
// Extra_download_url and Software_name and the configuration's version) and its task-info
// file. Nothing when the file name could lead out of the folder.
void clearAppData(std::string_view extraDownloadUrlLabel, std::string_view softwareNameLabel,
                  std::string_view softwareVersion);
// The same from the window's labels and the session's configuration; window thread.
void clearAppData(const InstallSession& session, const window::RunWindow& window);

}  // namespace install

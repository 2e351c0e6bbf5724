// What went wrong with a run's own files, for its box and its summary line: no private folder
// for the download, the download folder removed while the run went on, a download file that
// cannot be opened (held by a running program, say). Install thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class CheckedFolder;
}

namespace install {

struct LocalFilesProblem {
  std::string error;   // for the summary: "the download folder /tmp/wayloft-0/x was removed during the run"
  std::string detail;  // for the box, under its text: "/tmp/wayloft-0/x: removed while the installer ran"
};

// The folders tried for the download and why none of them could be used.
std::string storageProblem(std::string_view extraDownloadUrlLabel, std::string_view softwareNameLabel);

// After the downloads: the download's folder (held since before them) removed meanwhile. It is
// made again with `remake` and the log goes on in a new file there, so the summary is kept.
std::optional<LocalFilesProblem> removedDownloadFolder(const platform::CheckedFolder& folder,
                                                       const std::function<void()>& remake);

// A download that failed without a failed request: why its file cannot be opened for writing.
std::optional<LocalFilesProblem> unwritableDownload(const std::string& downloadPath);

}  // namespace install

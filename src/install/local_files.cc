#include "install/local_files.h"

#include <cerrno>
#include <cstring>

#include "log/log.h"
#include "platform/checked_folder.h"
#include "platform/positioned_file.h"
#include "platform/special_folders.h"
#include "window/run_paths.h"

namespace install {

std::string storageProblem(std::string_view extraDownloadUrlLabel, std::string_view softwareNameLabel) {
  std::string problem;
  const std::string base = platform::privateTemporaryFolder(&problem);
  if (base.empty()) return problem;
  return base + window::kSeparator + window::GetDownloadStem(extraDownloadUrlLabel, softwareNameLabel) +
         " cannot be made a folder of this user's only";
}

std::optional<LocalFilesProblem> removedDownloadFolder(const platform::CheckedFolder& folder,
                                                       const std::function<void()>& remake) {
  if (folder.stillPresent()) return std::nullopt;
  remake();
  if (!logging::reopenFile()) LOG(INFO) << " Log file cannot be made again in " << folder.path();
  return LocalFilesProblem{"the download folder " + folder.path() + " was removed during the run",
                           folder.path() + ": removed while the installer ran"};
}

std::optional<LocalFilesProblem> unwritableDownload(const std::string& downloadPath) {
  platform::PositionedFile file;
  if (file.openForUpdate(downloadPath)) return std::nullopt;
  const int error = file.openError();
  const std::string why = error == ETXTBSY ? "in use by a running program" : std::strerror(error);
  return LocalFilesProblem{"the download file " + downloadPath + " cannot be written: " + why,
                           downloadPath + ": " + why};
}

}  // namespace install

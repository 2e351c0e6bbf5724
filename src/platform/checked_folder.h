// Folders no other user can change under this program, and the files of the download folder
// opened only through them. A folder is trusted when every component of its path, from the
// root, is a real folder (no link) owned by the system or by this user that nobody else may
// write; a folder open to all that only the system owns and that keeps its entries to their
// owners (sticky, like /tmp) is allowed above it. The path is walked one component at a time
// relative to the last one's descriptor, so no swap during the walk can lead it elsewhere, and
// files are then opened relative to the folder's descriptor, never by their full path.
// Any thread; a CheckedFolder belongs to the thread that holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform {

enum class FolderTrust { Trusted, Missing, NotAFolder, Link, ForeignOwner, OpenToOthers, Unreadable };
// "owned by another user", for the log and the boxes.
const char* folderTrustText(FolderTrust trust);

class CheckedFolder {
 public:
  // `path` with its links resolved first, then walked and checked; absent when a component
  // fails, and `why` (when given) says how.
  static std::optional<CheckedFolder> open(const std::string& path, FolderTrust* why = nullptr);
  // The folder holding `filePath`, checked as above, and the file's name in it.
  static std::optional<CheckedFolder> openParentOf(const std::string& filePath, std::string& name,
                                                   FolderTrust* why = nullptr);

  CheckedFolder(CheckedFolder&& other) noexcept
      : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}
  CheckedFolder& operator=(CheckedFolder&& other) noexcept;
  CheckedFolder(const CheckedFolder&) = delete;
  CheckedFolder& operator=(const CheckedFolder&) = delete;
  ~CheckedFolder();

  // The folder `name` in this one that only this user may enter (0700), made when missing.
  // Absent when the name is taken by anything else: another user's folder, a folder others
  // may enter, a link or a file.
  std::optional<CheckedFolder> privateSubfolder(const std::string& name, FolderTrust* why = nullptr) const;
  // A private folder of this user named `prefix` and six random characters: the first such
  // folder already there (so that later runs find it again), else a new one.
  std::optional<CheckedFolder> ownFallbackSubfolder(const std::string& prefix) const;
  // False once the folder itself has been removed (its name may have been reused since).
  bool stillPresent() const;

  const std::string& path() const { return path_; }
  // The system's descriptor (Linux) or handle (Windows) of the open folder.
  std::intptr_t handle() const { return handle_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  CheckedFolder(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = kNone;
  std::string path_;
};

// Files named by a full path, each reached through its folder checked as above; a link in the
// file's place is never followed. For the download, its task-info file and its record.
bool checkedFileExists(const std::string& path);
// True when the file is gone afterwards (or never was).
bool removeCheckedFile(const std::string& path);
// The file's first `limit` bytes (all of a shorter file); absent when it cannot be read.
std::optional<std::string> readCheckedFile(const std::string& path, std::size_t limit);

}  // namespace platform

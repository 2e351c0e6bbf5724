/*
 * Finds a base folder that is the user's alone, sets up a locked run folder in it and removes
 * those of ended runs. A new folder gets a temporary name, then its lock, then its run name by
 * rename. The cleanup relies on that order: it probes the lock of folders with a run name and goes
 * by age for unfinished ones.
 */
#include "dist/launcher/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dist {
namespace {

constexpr const char* kRunPrefix = "wayloft-setup-";
// A folder is only given its run name once its lock is held; one that never got there is
// removed once it is clearly not being set up any more.
constexpr const char* kUnfinishedPrefix = ".wayloft-setup-new-";
constexpr std::time_t kUnfinishedGraceSeconds = 60;
constexpr const char* kLockName = ".lock";

// lstat does not follow a symbolic link, so a link fails the directory test. Mode 0700 passes,
// while 0750 leaves 050 under the mask and fails.
bool isPrivateFolderOfUser(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

bool startsWith(const char* text, const char* prefix) {
  while (*prefix != '\0') {
    if (*text++ != *prefix++) return false;
  }
  return true;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  // A nonzero return would stop nftw, so an entry that cannot be removed does not keep the rest
  // from going.
  return 0;
}

bool runIsGone(const std::string& folder) {
  const std::string lockPath = folder + "/" + kLockName;
  const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  // A run folder without a lock file counts as gone; any other failure to open it leaves the
  // folder alone.
  if (fd < 0) return errno == ENOENT;
  const bool gone = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return gone;
}

}  // namespace

std::string privateBaseFolder(bool make) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && isPrivateFolderOfUser(runtime)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  const std::string temporary = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  const std::string base = temporary + "/wayloft-" + std::to_string(getuid());
  if (make && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolderOfUser(base) ? base : std::string();
}

void removeLeftoverRunFolders(const std::string& base) {
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string folder = base + "/" + entry->d_name;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
    if (startsWith(entry->d_name, kRunPrefix)) {
      if (runIsGone(folder)) removeTree(folder);
    } else if (startsWith(entry->d_name, kUnfinishedPrefix)) {
      if (now - info.st_mtime > kUnfinishedGraceSeconds) removeTree(folder);
    }
  }
  closedir(dir);
}

int makeLockedRunFolder(const std::string& base, std::string& folder) {
  std::string unfinished = base + "/" + kUnfinishedPrefix + "XXXXXX";
  if (mkdtemp(unfinished.data()) == nullptr) return -1;
  const std::string lockPath = unfinished + "/" + kLockName;
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    removeTree(unfinished);
    return -1;
  }
  // The six characters mkdtemp filled in carry over: .wayloft-setup-new-a1B2c3 becomes
  // wayloft-setup-a1B2c3.
  folder = base + "/" + kRunPrefix + unfinished.substr(unfinished.size() - 6);
  if (rename(unfinished.c_str(), folder.c_str()) != 0) {
    close(fd);
    removeTree(unfinished);
    return -1;
  }
  // The lock belongs to the open file, which a forked child shares, so the watcher still holds it
  // after exec closes the launcher's descriptor.
  return fd;
}

void removeTree(const std::string& folder) {
  // FTW_DEPTH visits a folder after its contents, so it can be empty by the time remove reaches
  // it.
  nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

}  // namespace dist

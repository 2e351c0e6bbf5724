/*
 * Walks a resolved path from the root, one openat per component, judging each opened descriptor
 * before stepping through it, and keeps the last descriptor as the folder's identity. The file
 * functions at the end go through openParentOf, which splits off the last name and opens the rest,
 * then act on that name relative to the descriptor without following a link there. Subfolders are
 * made first and judged once opened, so one that already existed passes the same check as a new
 * one. A ScopedFd holds a descriptor until its checks have passed; after that the CheckedFolder
 * closes it.
 */
#include "platform/checked_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/linux/scoped_fd.h"
#include "platform/random_bytes.h"

namespace platform {
namespace {

// O_PATH gives a descriptor that can anchor the *at calls and fstat but cannot list the folder,
// and opening it needs no read permission on the folder itself.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Another user may neither own a folder on the way nor write into it; a folder open to all
// is fine only when the system owns it and it keeps entries to their owners (sticky).
FolderTrust judge(const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return FolderTrust::NotAFolder;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return FolderTrust::ForeignOwner;
  const bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // Root's /tmp with mode 1777 passes; a folder with mode 0775 is refused even when this user owns
  // it, since its group may write.
  if (writableByOthers && !(info.st_uid == 0 && (info.st_mode & S_ISVTX))) return FolderTrust::OpenToOthers;
  return FolderTrust::Trusted;
}

// Why `name` in `parent` could not be opened as a folder.
FolderTrust whyNotOpened(int parent, const char* name, int error) {
  // With O_DIRECTORY and O_NOFOLLOW a link fails to open just as a file does, so the entry itself
  // is looked at to tell them apart. The caller's errno comes in by value because this call may
  // overwrite it.
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return FolderTrust::Link;
    if (!S_ISDIR(info.st_mode)) return FolderTrust::NotAFolder;
  }
  return error == ENOENT ? FolderTrust::Missing : FolderTrust::Unreadable;
}

// A slash or ".." in a name would let the *at calls leave the folder whose descriptor was checked.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// `name` in `parent` when it is a folder of this user's only.
int openPrivate(int parent, const std::string& name, FolderTrust& why) {
  ScopedFd sub(::openat(parent, name.c_str(), kFolderFlags));
  if (sub.get() < 0) {
    why = whyNotOpened(parent, name.c_str(), errno);
    return -1;
  }
  struct stat info {};
  // The facts come from the open descriptor, not from the name, so replacing the entry now cannot
  // change what is being judged.
  if (::fstat(sub.get(), &info) != 0) {
    why = FolderTrust::Unreadable;
    return -1;
  }
  if (!S_ISDIR(info.st_mode)) {
    why = FolderTrust::NotAFolder;
    return -1;
  }
  // Stricter than judge: a folder owned by root is refused too, unless this program runs as root.
  if (info.st_uid != ::geteuid()) {
    why = FolderTrust::ForeignOwner;
    return -1;
  }
  // Any right for group or others refuses, reading included: 0700 passes, 0750 does not.
  if ((info.st_mode & 077) != 0) {
    why = FolderTrust::OpenToOthers;
    return -1;
  }
  why = FolderTrust::Trusted;
  return sub.release();
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string randomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint8_t bytes[6] = {};
  // An empty suffix tells the caller that no random bytes were to be had.
  if (!fillRandomBytes(bytes, sizeof bytes)) return {};
  std::string suffix;
  // The array's size counts the closing zero, hence the minus one: 62 characters, so a byte of 65
  // picks index 3, "D".
  for (std::uint8_t byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

std::optional<CheckedFolder> CheckedFolder::open(const std::string& path, FolderTrust* why) {
  FolderTrust verdict = FolderTrust::Trusted;
  auto fail = [&](FolderTrust reason) -> std::optional<CheckedFolder> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (path.empty()) return fail(FolderTrust::Missing);
  // The links of the path as given are the user's own choice; what they lead to is walked.
  char resolved[PATH_MAX];
  // Resolving first lets the walk refuse every link it meets: one found there was put in place
  // after this call.
  if (::realpath(path.c_str(), resolved) == nullptr) {
    return fail(errno == ENOENT || errno == ENOTDIR ? FolderTrust::Missing : FolderTrust::Unreadable);
  }
  const std::string real = resolved;
  ScopedFd current(::open("/", kFolderFlags));
  struct stat info {};
  if (current.get() < 0 || ::fstat(current.get(), &info) != 0) return fail(FolderTrust::Unreadable);
  if ((verdict = judge(info)) != FolderTrust::Trusted) return fail(verdict);
  // For "/opt/app" the rounds take "opt" (1 to 4) and "app" (5 to 8), then start is 9 and the loop
  // ends. For "/" it never runs and the root itself is returned.
  std::size_t start = 1;
  while (start < real.size()) {
    std::size_t end = real.find('/', start);
    if (end == std::string::npos) end = real.size();
    const std::string component = real.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    ScopedFd next(::openat(current.get(), component.c_str(), kFolderFlags));
    if (next.get() < 0) return fail(whyNotOpened(current.get(), component.c_str(), errno));
    if (::fstat(next.get(), &info) != 0) return fail(FolderTrust::Unreadable);
    if ((verdict = judge(info)) != FolderTrust::Trusted) return fail(verdict);
    // The parent is let go only now, when the child is open and judged; until then it is needed to
    // explain a failure.
    current.reset(next.release());
  }
  if (why) *why = FolderTrust::Trusted;
  return CheckedFolder(current.release(), real);
}

// "/a.bin" gives the parent "/", and a bare "a.bin" gives "."; a path ending in a slash has an
// empty name and is refused. Links are resolved in the parent only, never in the name.
std::optional<CheckedFolder> CheckedFolder::openParentOf(const std::string& filePath, std::string& name,
                                                         FolderTrust* why) {
  const std::size_t slash = filePath.rfind('/');
  name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
  if (!isPlainName(name)) {
    if (why) *why = FolderTrust::NotAFolder;
    return std::nullopt;
  }
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : filePath.substr(0, slash);
  return open(parent, why);
}

CheckedFolder& CheckedFolder::operator=(CheckedFolder&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor it is meant to keep.
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

CheckedFolder::~CheckedFolder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<CheckedFolder> CheckedFolder::privateSubfolder(const std::string& name, FolderTrust* why) const {
  FolderTrust verdict = FolderTrust::Missing;
  if (isPlainName(name)) {
    const int folder = static_cast<int>(handle_);
    // A name already taken is no failure yet: openPrivate decides whether what stands there will
    // do.
    if (::mkdirat(folder, name.c_str(), 0700) == 0 || errno == EEXIST) {
      const int sub = openPrivate(folder, name, verdict);
      if (sub >= 0) return CheckedFolder(sub, joined(path_, name));
    } else {
      verdict = FolderTrust::Unreadable;
    }
  }
  if (why) *why = verdict;
  return std::nullopt;
}

std::optional<CheckedFolder> CheckedFolder::ownFallbackSubfolder(const std::string& prefix) const {
  const int folder = static_cast<int>(handle_);
  constexpr std::size_t kSuffixLength = 6;
  std::vector<std::string> candidates;
  // The held descriptor is O_PATH and cannot be read, so the folder is opened again through it for
  // listing.
  if (const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listing >= 0) {
    // On success the stream owns the descriptor and closedir closes it; only a failed fdopendir
    // leaves it to be closed by hand.
    if (DIR* entries = ::fdopendir(listing)) {
      while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kSuffixLength && name.compare(0, prefix.size(), prefix) == 0) {
          candidates.push_back(name);
        }
      }
      ::closedir(entries);
    } else {
      ::close(listing);
    }
  }
  // readdir promises no order; sorting makes later runs settle on the same folder when several
  // qualify.
  std::sort(candidates.begin(), candidates.end());
  FolderTrust verdict = FolderTrust::Trusted;
  for (const std::string& name : candidates) {
    const int sub = openPrivate(folder, name, verdict);
    if (sub >= 0) return CheckedFolder(sub, joined(path_, name));
  }
  // Only a name collision earns another attempt; any other failure ends the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = randomSuffix();
    if (suffix.empty()) return std::nullopt;
    const std::string name = prefix + suffix;
    if (::mkdirat(folder, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const int sub = openPrivate(folder, name, verdict);
    if (sub >= 0) return CheckedFolder(sub, joined(path_, name));
    return std::nullopt;
  }
  return std::nullopt;
}

bool CheckedFolder::stillPresent() const {
  struct stat info {};
  // An open descriptor outlives the folder's removal, but the link count then falls to 0.
  return ::fstat(static_cast<int>(handle_), &info) == 0 && info.st_nlink > 0;
}

bool checkedFileExists(const std::string& path) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  struct stat info {};
  // Anything under the name counts, even a link or a folder; a parent that fails its checks reads
  // as false.
  return folder && ::fstatat(static_cast<int>(folder->handle()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool removeCheckedFile(const std::string& path) {
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  // Without its folder the file cannot exist, which counts as removed; any other refusal leaves
  // that unknown.
  if (!folder) return why == FolderTrust::Missing;
  return ::unlinkat(static_cast<int>(folder->handle()), name.c_str(), 0) == 0 || errno == ENOENT;
}

std::optional<std::string> readCheckedFile(const std::string& path, std::size_t limit) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  if (!folder) return std::nullopt;
  // O_NONBLOCK keeps a fifo under this name from holding the open until a writer comes; the
  // S_ISREG test then refuses it.
  ScopedFd file(::openat(static_cast<int>(folder->handle()), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(block, static_cast<std::size_t>(got));
    // The last block may overshoot: with a limit of 100000, two full blocks bring 131072 bytes,
    // which are cut back.
    if (text.size() >= limit) {
      text.resize(limit);
      return text;
    }
  }
}

}  // namespace platform

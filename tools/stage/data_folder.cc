/*
 * Turns a URL path into a regular file below one root folder. The constructor resolves the root
 * once; open checks the path as text, resolves it on disk, and compares the result with the root
 * before making a body for it.
 */
#include "stage/data_folder.h"

#include <sys/stat.h>

#include <system_error>

namespace stage {
namespace {

// Refuses what could name something other than a plain file below the root.
bool safeRelativePath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    // Only whole parts count: "a..b" passes, and so does the empty part in "a//b".
    if (part == ".." || part == ".") return false;
    start = end + 1;
  }
  return true;
}

// Compares part by part, so "/database" is not inside "/data" as it would be by text prefix. The
// root itself does not count as inside.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  auto rootPart = root.begin();
  auto candidatePart = candidate.begin();
  for (; rootPart != root.end(); ++rootPart, ++candidatePart) {
    if (candidatePart == candidate.end() || *candidatePart != *rootPart) return false;
  }
  return candidatePart != candidate.end();
}

}  // namespace

DataFolder::DataFolder(const std::filesystem::path& root) {
  std::error_code error;
  root_ = std::filesystem::canonical(root, error);
  // An empty root_ marks a folder that could not be resolved; open then finds nothing.
  if (error) root_.clear();
}

std::optional<ServedFile> DataFolder::open(std::string_view urlPath) const {
  if (root_.empty()) return std::nullopt;
  while (!urlPath.empty() && urlPath.front() == '/') urlPath.remove_prefix(1);
  if (!safeRelativePath(urlPath)) return std::nullopt;
  std::error_code error;
  // Leading slashes must be gone by here, because operator/ drops root_ when the right side is
  // absolute. canonical follows symbolic links and fails on a missing file, so isInside judges the
  // real target.
  const std::filesystem::path real = std::filesystem::canonical(root_ / std::string(urlPath), error);
  if (error || !isInside(root_, real)) return std::nullopt;
  struct stat status {};
  if (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return ServedFile{std::make_shared<DiskFileBody>(real, static_cast<std::uint64_t>(status.st_size)), {}};
}

}  // namespace stage

// Folder facts the installer asks of the file system: the long (absolute, resolved) form of
// a path, creating a folder with its parents, and the free space of the volume a folder is
// on. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The absolute form of `path` with "." and ".." resolved and existing links followed;
// `path` itself when it cannot be resolved.
std::string longPathForm(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
[[nodiscard]] bool createFolders(const std::string& path);
// Makes `path` (its parent must exist) a folder only this user may enter (0700); true when
// it is afterwards a real folder (no link) owned by this user that nobody else may enter. A
// folder someone else made first, or a link planted in its place, is refused.
[[nodiscard]] bool createPrivateFolder(const std::string& path);
// True when `path` is such a folder.
bool isPrivateFolderOfThisUser(const std::string& path);
// Makes `path` a file only this user may read or write (0600), created when missing; a link
// in its place is refused, never followed. False when it cannot be made so.
[[nodiscard]] bool createPrivateFile(const std::string& path);
// Free bytes for this user on the volume of `path`, or of its nearest existing ancestor
// when the folder is not made yet; absent when none can be asked.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);

}  // namespace platform

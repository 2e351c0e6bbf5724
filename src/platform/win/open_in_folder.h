// Files named inside an open folder, the Windows form of openat: the name is looked up in the
// folder the handle holds, wherever that folder has been moved since and whatever now has its
// old path. A link in the file's place is opened as itself, never followed. Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win {

// How a name is opened in the folder.
enum class Disposition { OpenExisting, OpenAlways, CreateNew };

// `name` (one component) in `folder`, with CreateFileW's access and share flags; a synchronous
// handle that is never a folder. INVALID_HANDLE_VALUE on failure, with GetLastError set.
HANDLE openInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, Disposition disposition);
// `name` in `folder` opened only to read its attributes and size, sharing everything.
HANDLE openForAttributes(HANDLE folder, const std::wstring& name);
// Renames the open `file` (opened with DELETE access) to `name` in `folder`, over a file of that
// name when `replace`.
bool renameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);
// Removes `name` from `folder`; true when it is gone afterwards (or never was).
bool removeFromFolder(HANDLE folder, const std::wstring& name);

}  // namespace platform::win

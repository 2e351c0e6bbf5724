// Where an open file or folder really is, asked of its handle, against where its path says: a
// junction or link re-pointed on the way shows as a difference; and whether two handles are one
// file. Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win {

// The long, absolute form of `path`, without a trailing separator.
std::wstring fullLongPath(const std::wstring& path);
// True when the open `handle` is at `expected` (a fullLongPath), compared without case.
bool handleIsAt(HANDLE handle, const std::wstring& expected);
// True when both open handles are the same file (volume and file id), by whatever names.
bool sameFile(HANDLE a, HANDLE b);

}  // namespace platform::win

#include <windows.h>

#include <cstdio>

#include "platform/program_resource.h"

namespace platform {

std::span<const unsigned char> programResource(int id, const char* type) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const DWORD size = SizeofResource(nullptr, found);
  // Resources stay mapped with the image: nothing to free.
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};
  return {static_cast<const unsigned char*>(bytes), size};
}

bool attachParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // The C runtime's streams were bound to nothing at start.
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  freopen_s(&ignored, "CONOUT$", "w", stderr);
  return true;
}

}  // namespace platform

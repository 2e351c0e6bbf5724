/*
 * Opens a file, tries it as PE and then as ELF, and gives an empty text when neither yields a
 * version.
 */
#include "system/file_version.h"

#include <cstdio>

#include "platform/binary/file_byte_source.h"
#include "system/executable_version.h"

namespace FuntionImpl {

std::string fileVersionText(const std::string& path) {
  const platform::FileByteSource file(path);
  if (!file.isOpen()) return {};
  auto version = peFileVersion(file);
  if (!version) version = elfFileVersion(file);
  if (!version) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(version->mostSignificant >> 16),
                static_cast<int>(version->mostSignificant & 0xFFFF), static_cast<int>(version->leastSignificant >> 16),
                static_cast<int>(version->leastSignificant & 0xFFFF));
  return text;
}

}  // namespace FuntionImpl

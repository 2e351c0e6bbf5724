// A ByteSource over a regular file, read at explicit offsets (no shared file position), for
// the version reader and the signature check. Owns its handle. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/binary/byte_source.h"

namespace platform {

class FileByteSource final : public ByteSource {
 public:
  enum class OpenError { None, NotFound, Unreadable };

  // Opens `path` for reading; a missing file, a folder, a pipe or a device leaves the source
  // empty and openError() says why.
  explicit FileByteSource(const std::string& path);
  // Reads an open regular file through a duplicate of its descriptor (Linux) or handle
  // (Windows), so that the source lives on its own; null when it cannot be duplicated.
  static std::unique_ptr<FileByteSource> duplicateOf(std::intptr_t handle);
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;
  ~FileByteSource() override;

  OpenError openError() const { return error_; }
  bool isOpen() const { return error_ == OpenError::None; }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  FileByteSource() = default;
  std::intptr_t handle_ = -1;  // a descriptor or a system handle
  std::uint64_t size_ = 0;
  OpenError error_ = OpenError::None;
};

}  // namespace platform

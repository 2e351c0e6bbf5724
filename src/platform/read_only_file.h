// A regular file opened for reading at explicit offsets, so that reads need no shared file
// position: the version and signature readers. Owns its handle; readAt from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ReadOnlyFile {
 public:
  // Opens `path` when it is a regular file; isOpen() tells.
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool isOpen() const { return handle_ != -1; }
  std::uint64_t size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; false when they cannot all be read.
  bool readAt(std::uint64_t offset, void* out, std::size_t count) const;

 private:
  std::intptr_t handle_ = -1;  // a descriptor or a system handle
  std::uint64_t size_ = 0;
};

}  // namespace platform

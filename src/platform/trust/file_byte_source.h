// A ByteSource over an open file, read with positioned reads. One thread at a time.
#pragma once

#include <optional>
#include <string>

#include "platform/trust/byte_source.h"

namespace platform::trust {

class FileByteSource final : public ByteSource {
 public:
  enum class OpenError { None, NotFound, Unreadable };

  // Opens `path` for reading; on failure `error` says why and the source is empty.
  FileByteSource(const std::string& path, OpenError& error);
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;
  ~FileByteSource() override;

  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace platform::trust

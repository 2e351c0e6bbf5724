// The zipped skin read from memory with minizip (deflate or stored entries). The bytes
// must outlive the archive; they are normally the blob the build links into the program.
// Reads are serialised internally, so one archive may be shared between threads.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "skinkit/resource_source.h"

namespace skinkit {

class ZipArchive final : public ResourceSource {
 public:
  // A blob that is not a zip archive gives an empty archive and a logged error.
  explicit ZipArchive(std::span<const unsigned char> bytes);
  ~ZipArchive() override;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool isOpen() const { return handle_ != nullptr; }
  std::optional<std::string> read(std::string_view path) const override;

 private:
  struct MemoryStream;
  std::unique_ptr<MemoryStream> stream_;
  void* handle_ = nullptr;  // unzFile
  // lower-case normalised name -> name as stored
  std::map<std::string, std::string> names_;
  mutable std::mutex mutex_;
};

}  // namespace skinkit

// The bytes a response carries, read by offset so that large files are never held in
// memory: bytes given by a test, a deterministic pattern computed from the offset, or a
// file of the data folder. Immutable once made; read from any thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace stage {

class BodySource {
 public:
  virtual ~BodySource() = default;

  virtual std::uint64_t size() const = 0;
  // Fills out with the bytes from offset on; false when they cannot be read.
  virtual bool read(std::uint64_t offset, std::span<char> out) const = 0;

  // Lower-case hexadecimal MD5 of the whole body; computed on first use, then kept.
  std::string md5() const;
  // Names this version of the body, as a host's ETag and Last-Modified do: other bytes give
  // another tag. Cheap: never reads a large body.
  virtual std::uint64_t versionTag() const = 0;

 private:
  mutable std::once_flag md5Once_;
  mutable std::string md5_;
};

class MemoryBody : public BodySource {
 public:
  explicit MemoryBody(std::string bytes);
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<char> out) const override;
  std::uint64_t versionTag() const override { return tag_; }

 private:
  std::string bytes_;
  std::uint64_t tag_;  // the body never changes: computed once
};

// Byte k of the pattern is byte (k mod 8) of a 64-bit word mixed from the seed and k / 8,
// so a segment written at a wrong offset or a wrong file never matches.
class PatternBody : public BodySource {
 public:
  PatternBody(std::uint64_t size, std::uint64_t seed) : size_(size), seed_(seed) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<char> out) const override;
  std::uint64_t versionTag() const override;

 private:
  std::uint64_t size_;
  std::uint64_t seed_;
};

// Opens the file on each read, so a file replaced on disk is served as it now is.
class DiskFileBody : public BodySource {
 public:
  DiskFileBody(std::filesystem::path path, std::uint64_t size) : path_(std::move(path)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<char> out) const override;
  // From the file's size and modification time, as a web server makes it.
  std::uint64_t versionTag() const override;

 private:
  std::filesystem::path path_;
  std::uint64_t size_;
};

// The pattern PatternBody serves, for tests that check a downloaded file byte by byte.
void fillPattern(std::uint64_t seed, std::uint64_t offset, std::span<char> out);

// Lower-case hexadecimal MD5 of the bytes.
std::string md5Hex(std::string_view bytes);

}  // namespace stage

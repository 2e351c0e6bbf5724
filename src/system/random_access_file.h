// A file opened for reading at any offset, every read checked against the file's size,
// for the parsers of executable formats. One object per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/read_only_file.h"

namespace FuntionImpl {

enum class ByteOrder { Little, Big };

class RandomAccessFile {
 public:
  explicit RandomAccessFile(const std::string& path);
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  bool isOpen() const { return file_.isOpen(); }
  std::uint64_t size() const { return file_.size(); }

  // False (and nothing read) unless the whole range lies inside the file.
  bool read(std::uint64_t offset, void* out, std::size_t count) const;
  std::optional<std::vector<std::uint8_t>> bytes(std::uint64_t offset, std::uint64_t count) const;
  std::optional<std::uint16_t> u16(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;
  std::optional<std::uint32_t> u32(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;
  std::optional<std::uint64_t> u64(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;

 private:
  platform::ReadOnlyFile file_;
};

// Reads unsigned integers out of a byte buffer; absent when the range lies outside it.
std::optional<std::uint32_t> u32At(const std::vector<std::uint8_t>& data, std::uint64_t offset,
                                   ByteOrder order = ByteOrder::Little);
std::optional<std::uint16_t> u16At(const std::vector<std::uint8_t>& data, std::uint64_t offset,
                                   ByteOrder order = ByteOrder::Little);

}  // namespace FuntionImpl

// A file that only grows at its end, with disk room set aside ahead of what it holds: the
// run's log, which must still take its last lines when the disk has filled up. Owns its
// handle. One thread at a time (the log calls it under its lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a request for room ahead of the end came to.
enum class Reservation {
  kReserved,
  kNoRoom,       // the disk (or the user's quota) has no such room now
  kUnsupported,  // the file system sets no room aside: writes take the disk as it comes
};

class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Opens for appending; a missing file is created for this user only, a link in its place
  // is refused, never followed. False when it cannot be opened.
  [[nodiscard]] bool open(const std::string& path);
  bool isOpen() const { return descriptor_ >= 0; }
  void close();

  // Bytes the file holds.
  std::uint64_t size() const { return size_; }
  // Appends all of `bytes`, or nothing: a write the disk cannot take is cut back off, so the
  // file never ends in the middle of a line. False when it was not written.
  bool append(std::string_view bytes);
  // Sets aside disk room for `bytes` more bytes past the end, without changing the size; when
  // it cannot, what was set aside before stays set aside.
  Reservation reserve(std::uint64_t bytes);

 private:
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t reservedEnd_ = 0;  // where the room set aside ends
};

}  // namespace platform

// A file written at explicit offsets, so that several threads can write different parts
// of it without sharing a file position: the download's output file. Owns its handle.
// There is no buffer of its own: a write that returned is in the system's hands and
// survives the end of the process. writeAt may be called from any thread at once; open
// and close from one. Files are reached through their folder checked as checked_folder.h
// says: a folder another user could change, or a link in the file's place, is refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class PositionedFile {
 public:
  PositionedFile() = default;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;
  ~PositionedFile();

  // Opens for reading and writing; a missing file is created empty, an existing one is
  // never truncated. False when it cannot be opened.
  [[nodiscard]] bool openForUpdate(const std::string& path);
  bool isOpen() const { return descriptor_ >= 0; }
  // Why the last open failed (errno-like: EACCES for a folder that is not safe, ETXTBSY for a
  // file a running program was started from); 0 after a good one.
  int openError() const { return openError_; }
  void close();

  // Writes size bytes at offset (64-bit; the file grows as needed). Returns the bytes
  // written, fewer on an error such as a full disk.
  std::size_t writeAt(std::int64_t offset, const char* data, std::size_t size);
  // Reads up to size bytes at offset; the bytes read, fewer at the file's end or on an error.
  std::size_t readAt(std::int64_t offset, char* data, std::size_t size) const;
  // Makes the file exactly length bytes long. Growing leaves a hole that reads as zeros
  // (sparse), with its blocks reserved where the file system does that cheaply, so a full
  // disk shows now rather than half-way. False when it cannot (a full disk sets outOfSpace).
  bool setLength(std::int64_t length);
  // Puts what the writes so far gave the system on the disk itself; false when it failed.
  bool syncData();
  // Whether a write has failed because the disk (or the user's quota) is full.
  bool outOfSpace() const { return outOfSpace_; }

 private:
  int descriptor_ = -1;
  int openError_ = 0;
  std::atomic<bool> outOfSpace_{false};
};

// Size in bytes of the file at path; false when it cannot be read.
[[nodiscard]] bool fileSize(const std::string& path, std::int64_t& size);

// Replaces the file at path with contents as one step: a temporary file beside it is
// written, put on the disk and renamed over the old one, so a crash leaves either the old
// or the new file, never a part. False on failure (the old file is then untouched).
[[nodiscard]] bool replaceFileAtomically(const std::string& path, const std::string& contents);

}  // namespace platform

// The packed files appended to the launcher's own file: unpacked into memory and checked, then
// run from that memory or written out into a run folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dist {

struct PackedFile {
  std::string path;  // relative, checked: no "..", no absolute path
  std::uint32_t mode;
  const char* bytes;  // inside the Payload that listed it
  std::size_t size;
};

class Payload {
 public:
  // Where the files are unpacked: a memory file the program can be run from (plain memory when
  // the system makes none), or plain memory.
  enum class Memory { kRunnable, kPlain };

  Payload() = default;
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;
  ~Payload();

  // Reads and unpacks the payload of the distributable at ownPath. Returns 0, or -1 with what
  // failed in error.
  int read(const std::string& ownPath, Memory memory, std::string& error);
  const std::vector<PackedFile>& files() const { return files_; }

  // When the payload is the program alone, unpacked into a memory file: that file opened
  // read-only for fexecve (close-on-exec) and sealed, after which files() is empty. Else -1,
  // and files() may be empty too.
  int releaseProgram();

 private:
  void unmap();

  char* unpacked_ = nullptr;
  std::size_t size_ = 0;
  int memoryFile_ = -1;
  std::vector<PackedFile> files_;
};

// Writes the files out into folder (which must be empty). Returns 0, or -1 with what failed.
int writeToFolder(const Payload& payload, const std::string& folder, std::string& error);

}  // namespace dist

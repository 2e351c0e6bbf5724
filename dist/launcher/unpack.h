// The packed files appended to the launcher's own file: read and checked in memory, then run
// from memory or written out into a run folder.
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
  // Reads and unpacks the payload of the distributable at ownPath. Returns 0, or -1 with what
  // failed in error.
  int read(const std::string& ownPath, std::string& error);
  const std::vector<PackedFile>& files() const { return files_; }

 private:
  std::vector<char> unpacked_;
  std::vector<PackedFile> files_;
};

// Writes the files out into folder (which must be empty). Returns 0, or -1 with what failed.
int writeToFolder(const Payload& payload, const std::string& folder, std::string& error);

// A sealed memory file holding program, ready for fexecve (close-on-exec). Returns the
// descriptor, or -1 with what failed in error.
int programInMemory(const PackedFile& program, std::string& error);

}  // namespace dist

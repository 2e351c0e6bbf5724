// A downloaded program held so that the bytes checked are the bytes that run. On Linux it is
// read once, through its checked folder (checked_folder.h), into a sealed memory file nobody
// can write again; where the system refuses executable memory files, into an unnamed file of
// the private folder that only this process holds, read-only. On Windows the file itself
// stays open with a share mode that denies writing and deleting, every folder above it is held
// so that none can be renamed or replaced (the start names the file by its path, and a setup
// may read itself again by that path), and its final path must still be the one asked for (no
// junction re-pointed above it). Its digest and signature are taken
// from these bytes, and launchSealed (process_launcher.h) starts exactly them, whatever has
// happened to the path meanwhile. Move-only; belongs to the thread that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/binary/byte_source.h"
#include "platform/file_trust.h"

namespace platform {

class SealedProgram {
 public:
  enum class Holding { SealedMemory, PrivateCopy, OpenFile };

  // Reads the program at `path`. Absent when it cannot be held; `error` (when given) gets an
  // errno-like code: ENOENT for a missing file or folder, EACCES for a folder another user
  // could change or a link in the file's place, else what the system said.
  static std::optional<SealedProgram> load(const std::string& path, int* error = nullptr);

  SealedProgram(SealedProgram&& other) noexcept;
  SealedProgram& operator=(SealedProgram&& other) noexcept;
  SealedProgram(const SealedProgram&) = delete;
  SealedProgram& operator=(const SealedProgram&) = delete;
  ~SealedProgram();

  // The held bytes, for the digest and the signature check.
  const ByteSource& bytes() const { return *bytes_; }
  Holding holding() const { return holding_; }
  // The path it was loaded from; only for the log and the first argument.
  const std::string& path() const { return path_; }
  // The system's descriptor (Linux) or handle (Windows) of what is started.
  std::intptr_t handle() const { return handle_; }

 private:
  SealedProgram() = default;
  std::intptr_t handle_ = -1;
  Holding holding_ = Holding::SealedMemory;
  std::string path_;
  std::unique_ptr<ByteSource> bytes_;
  // Windows: the folders above the file, held from the check until the setup's end.
  std::vector<std::intptr_t> folders_;
};

// Lower-case hex MD5 of the held bytes.
std::string md5Hex(const SealedProgram& program);
// The signature check of file_trust.h, on the held bytes.
FileTrust verifyTrust(const SealedProgram& program);

}  // namespace platform

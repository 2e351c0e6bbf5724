/*
 * Moves a held program between objects: construction takes the handle and leaves -1 behind, while
 * assignment swaps all members.
 */
#include "platform/sealed_program.h"

#include <utility>

namespace platform {

// Afterwards `other` has no bytes_, so its bytes() must not be called.
SealedProgram::SealedProgram(SealedProgram&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      holding_(other.holding_),
      path_(std::move(other.path_)),
      bytes_(std::move(other.bytes_)),
      folders_(std::move(other.folders_)) {}

SealedProgram& SealedProgram::operator=(SealedProgram&& other) noexcept {
  // What this held goes with `other`.
  std::swap(handle_, other.handle_);
  std::swap(holding_, other.holding_);
  std::swap(path_, other.path_);
  std::swap(bytes_, other.bytes_);
  std::swap(folders_, other.folders_);
  return *this;
}

}  // namespace platform

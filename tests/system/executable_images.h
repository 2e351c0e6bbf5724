// Tiny executables built in memory for the file-version tests: a PE with a .rsrc section
// holding a version resource, and an ELF with a version note. Tests only.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

struct PeImageOptions {
  bool pe32Plus = false;
  bool withVersionResource = true;
  std::uint32_t resourceName = 1;  // the version resource's name id
  std::uint32_t fileVersionMs = (2u << 16) | 7u;
  std::uint32_t fileVersionLs = (11u << 16) | 1u;
  std::uint32_t signature = 0xFEEF04BD;
};

std::string peImage(const PeImageOptions& options = {});

struct ElfImageOptions {
  bool elf64 = true;
  bool bigEndian = false;
  std::string owner = "Corvane";
  std::uint32_t type = 1;
  std::uint32_t fileVersionMs = (2u << 16) | 7u;
  std::uint32_t fileVersionLs = (11u << 16) | 1u;
  bool inSectionsOnly = false;  // no program header, only a section header
};

std::string elfImage(const ElfImageOptions& options = {});

}  // namespace testing_support

// A tiny ELF executable built in memory for the file-version tests, with a version note
// (PE files come from support/pe_builder.h). Tests only.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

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

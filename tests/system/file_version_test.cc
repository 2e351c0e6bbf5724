#include "system/file_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "elf_image.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace {

using FuntionImpl::fileVersionText;
using testing_support::elfImage;
using testing_support::ElfImageOptions;
using testing_support::PeFormat;
using testing_support::PeVersionResource;

// A PE file with a version resource.
std::string peImage(PeFormat format = PeFormat::Pe32, const PeVersionResource& resource = {}) {
  return testing_support::asText(testing_support::buildPe({.format = format, .versionResource = resource}));
}
std::string peImage(const PeVersionResource& resource) { return peImage(PeFormat::Pe32, resource); }

class FileVersion : public ::testing::Test {
 protected:
  std::string versionOf(const std::string& bytes) {
    const auto path = dir_ / "file.exe";
    // A new file each time: rewriting one in place makes some file systems flush it.
    std::filesystem::remove(path);
    testing_support::writeFile(path, bytes);
    return fileVersionText(path.string());
  }

  testing_support::TempDir dir_;
};

TEST_F(FileVersion, OurOwnExecutableCarriesTheBuildsVersion) {
  EXPECT_EQ(fileVersionText(std::filesystem::read_symlink("/proc/self/exe").string()), "2.7.11.1");
}

TEST_F(FileVersion, PeVersionResource) {
  EXPECT_EQ(versionOf(peImage()), "2.7.11.1");
  EXPECT_EQ(versionOf(peImage(PeFormat::Pe32Plus)), "2.7.11.1");
  EXPECT_EQ(versionOf(peImage({.fileVersionMs = 0xFFFF0000, .fileVersionLs = 0x0000FFFF})), "65535.0.0.65535");
  EXPECT_EQ(versionOf(peImage({.name = 7})), "2.7.11.1");  // not under name 1: the first one
}

TEST_F(FileVersion, FilesWithoutAVersionGiveEmptyText) {
  EXPECT_EQ(versionOf(peImage({.type = 3})), "");  // an icon instead
  EXPECT_EQ(versionOf(peImage({.signature = 0x12345678})), "");
  EXPECT_EQ(versionOf(""), "");
  EXPECT_EQ(versionOf("MZ"), "");
  EXPECT_EQ(versionOf("plain text, not an executable\n"), "");
  EXPECT_EQ(versionOf(elfImage({.owner = "GNU"})), "");
  EXPECT_EQ(versionOf(elfImage({.type = 3})), "");
  EXPECT_EQ(fileVersionText((dir_ / "missing.exe").string()), "");
  EXPECT_EQ(fileVersionText(dir_.path().string()), "");  // a folder
  const auto fifo = dir_ / "pipe.exe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(fileVersionText(fifo.string()), "");  // refused at once, not waited on for a writer
  EXPECT_EQ(fileVersionText("/bin/sh"), "");              // someone else's ELF
}

TEST_F(FileVersion, ElfVersionNoteInEveryLayout) {
  for (const bool elf64 : {true, false}) {
    for (const bool bigEndian : {false, true}) {
      for (const bool inSectionsOnly : {false, true}) {
        SCOPED_TRACE(testing::Message() << "64-bit " << elf64 << " big-endian " << bigEndian << " sections "
                                        << inSectionsOnly);
        EXPECT_EQ(versionOf(elfImage({.elf64 = elf64, .bigEndian = bigEndian, .inSectionsOnly = inSectionsOnly})),
                  "2.7.11.1");
      }
    }
  }
}

// Every offset is checked: a file cut anywhere, or with any one byte spoilt, gives the
// version or nothing, and never reads outside what it has (AddressSanitizer watches).
TEST_F(FileVersion, TruncatedAndCorruptedImages) {
  for (const std::string& image : {peImage(), peImage(PeFormat::Pe32Plus), elfImage(), elfImage({.elf64 = false})}) {
    for (std::size_t length = 0; length < image.size(); ++length) {
      EXPECT_EQ(versionOf(image.substr(0, length)), "") << "cut at " << length;
    }
    for (std::size_t at = 0; at < image.size(); ++at) {
      for (const char spoilt : {'\xff', '\x00', '\x80'}) {
        std::string corrupted = image;
        corrupted[at] = spoilt;
        const std::string version = versionOf(corrupted);
        EXPECT_TRUE(version.empty() || version.find('.') != std::string::npos) << at;
      }
    }
  }
}

TEST_F(FileVersion, Garbage) {
  std::uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<std::size_t>(round * 7), '\0');
    for (char& byte : bytes) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 24);
    }
    if (round % 2 == 0 && bytes.size() >= 4) bytes.replace(0, 2, "MZ");
    if (round % 4 == 1 && bytes.size() >= 6) bytes.replace(0, 6, "\x7f" "ELF\x02\x01");
    EXPECT_EQ(versionOf(bytes), "") << round;
  }
}

}  // namespace

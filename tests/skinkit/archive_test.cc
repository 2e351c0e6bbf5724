// The zipped skin linked into the program, and a skin folder on disk: paths as the layouts
// write them, found without regard to case.
#include <gtest/gtest.h>

#include <vector>

#include "sample_skin_zip.h"
#include "support/temp_dir.h"
#include "skinkit/directory_source.h"
#include "skinkit/zip_archive.h"

namespace {

using skinkit::DirectorySource;
using skinkit::ZipArchive;

TEST(SkinArchive, ReadsEntriesByPathIgnoringCaseAndSeparator) {
  ZipArchive archive(sample_skin_zip());
  ASSERT_TRUE(archive.isOpen());
  auto box = archive.read("Box.xml");
  ASSERT_TRUE(box);
  EXPECT_NE(box->find("btn_yes"), std::string::npos);
  for (const char* path : {"parts\\Options.xml", "PARTS/options.XML", "./parts//Options.xml"}) {
    EXPECT_TRUE(archive.read(path)) << path;
  }
  auto picture = archive.read("pics\\red.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->substr(1, 3), "PNG");
}

TEST(SkinArchive, MissingEntriesAndDamagedBlobsGiveNothing) {
  ZipArchive archive(sample_skin_zip());
  EXPECT_FALSE(archive.read("nothing.xml"));
  EXPECT_FALSE(archive.read(""));

  const std::vector<unsigned char> garbage{'P', 'K', 3, 4, 1, 2, 3};
  ZipArchive damaged(garbage);
  EXPECT_FALSE(damaged.isOpen());
  EXPECT_FALSE(damaged.read("Box.xml"));
  ZipArchive empty(std::span<const unsigned char>{});
  EXPECT_FALSE(empty.read("Box.xml"));

  // A blob cut short: the directory at its end is gone.
  auto whole = sample_skin_zip();
  ZipArchive truncated(whole.first(whole.size() / 2));
  EXPECT_FALSE(truncated.read("Main.xml"));
}

TEST(SkinFolder, FindsFilesIgnoringCaseAndStaysInside) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "skin" / "Anima");
  testing_support::writeFile(dir / "skin" / "Anima" / "1.png", "one");
  testing_support::writeFile(dir / "secret.txt", "outside");
  DirectorySource source(dir / "skin");
  EXPECT_EQ(source.read("anima\\1.PNG").value_or(""), "one");
  EXPECT_FALSE(source.read("anima/2.png"));
  EXPECT_FALSE(source.read("../secret.txt"));
  EXPECT_FALSE(source.read("anima"));  // a folder is not a file
}

}  // namespace

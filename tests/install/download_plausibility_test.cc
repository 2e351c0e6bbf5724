// What a finished download must look like before it is taken for the program: not a web
// page, and near the published size when one is given.
#include "install/download_plausibility.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(DownloadPlausibility, WebPagesAndFarLengthsAreRefused) {
  const std::string binary = std::string("MZ\x90\0", 4) + std::string(996, 'x');  // 1000 bytes
  const struct Case {
    const char* what;
    std::string bytes;
    std::int64_t published;
    bool plausible;
  } cases[] = {
      {"program, no size published", binary, 0, true},
      {"program of the published size", binary, 1000, true},
      {"program a little off the published size", binary, 1080, true},
      {"program far below the published size", binary, 5000, false},
      {"program far above the published size", binary, 500, false},
      {"portal page", "<!DOCTYPE html><html><body>Log in</body></html>", 0, false},
      {"page after a BOM and blanks", "\xEF\xBB\xBF \r\n<HTML><HEAD></HEAD></HTML>", 0, false},
      {"page without a doctype", "<head><title>Wi-Fi</title></head>", 0, false},
      {"XML is not a page", "<?xml version=\"1.0\"?><data/>", 0, true},
      {"empty file of no published size", "", 0, true},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    const auto path = dir / "download.exe";
    testing_support::writeFile(path, c.bytes);
    EXPECT_EQ(install::isPlausibleDownload(path.string(), c.published), c.plausible) << c.what;
  }
}

}  // namespace

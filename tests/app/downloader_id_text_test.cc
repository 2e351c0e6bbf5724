/*
 * Checks how the Downloader_id value is cut out of the skin's XML text, and how the window class
 * name is made from that value when it comes out of the embedded skin zip.
 */
#include <gtest/gtest.h>

#include "app/downloader_id_text.h"
#include "wayloft_skin_zip.h"

namespace {

TEST(DownloaderIdText, CutOutByPlainTextSearch) {
  struct Case {
    const char* what;
    std::string xml;
    std::string expected;
  };
  // A label cut short gives the empty text, not the part read so far: 327 without its closing
  // quote is not answered.
  const Case cases[] = {
      {"shipped label", R"(<Label name="Downloader_id" text="327" />)", "327"},
      {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Label name=\"Downloader_id\" text=\"104\" />", "104"},
      {"other labels first", R"(<Label name="Site_id" text="336" /><Label name="Downloader_id" text="277" />)", "277"},
      {"missing name", R"(<Label name="Site_id" text="336" />)", ""},
      {"missing equals sign", R"(<Label Downloader_id />)", ""},
      {"missing closing quote", R"(<Label name="Downloader_id" text="327)", ""},
      {"equals sign at the end", "Downloader_id=", ""},
      {"empty text", R"(<Label name="Downloader_id" text="" />)", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::downloaderIdText(c.xml), c.expected) << c.what;
  }
}

TEST(DownloaderIdText, TheEmbeddedSkinNamesTheWindowClass) {
  EXPECT_EQ(app::windowClassNameFromSkin(wayloft_skin_zip()), "CV_UI_Frame_327");
  const unsigned char notAZip[] = {'n', 'o', 't'};
  // Bytes that are no zip, and no bytes at all, give an empty name.
  EXPECT_EQ(app::windowClassNameFromSkin(notAZip), "");
  EXPECT_EQ(app::windowClassNameFromSkin({}), "");
}

}  // namespace

// The zipped skin: the files the installer reads from it, configure.xml as this build writes
// it, and every picture the layouts and the installer name, present and of its size.
#include <tinyxml2.h>

#include <algorithm>
#include <regex>
#include <set>

#include "skin_fixture.h"
#include "skinkit/bitmap.h"
#include "skinkit/resource_source.h"

namespace {

using skinkit::Bitmap;

// A path that is not in the archive gives a default Bitmap instead of an error, so callers can
// test for a missing picture with empty().
Bitmap picture(const skinkit::ZipArchive& archive, const std::string& path) {
  std::optional<std::string> bytes = archive.read(path);
  return bytes ? Bitmap::decode(*bytes) : Bitmap();
}

TEST_F(SkinTest, ArchiveHoldsTheLayoutsLanguagesAndConfiguration) {
  // Fatal, because the checks below say something about the contents only when the archive did
  // open.
  ASSERT_TRUE(archive.isOpen());
  // The configuration is asked for with a backslash here and with a forward slash in the next
  // test, so the archive lookup has to accept both.
  for (const char* file : {"InstallMainWnd.xml", "InstallSetting.xml", "InstallRunning.xml", "InstallCustom.xml",
                           "InstallFinished.xml", "License.xml", "MessageBox.xml", "MessageBox_down.xml",
                           "transWnd.xml", "scrollbar.xml", "configure\\configure.xml"}) {
    EXPECT_TRUE(archive.exists(file)) << file;
  }
  for (const skinreview::Language& language : skinreview::languages()) {
    EXPECT_TRUE(archive.exists(language.file())) << language.file();
  }
  // Build files of the skin folder stay out of the archive.
  EXPECT_FALSE(archive.exists("CMakeLists.txt"));
  EXPECT_FALSE(archive.exists("configure/configure.xml.in"));
}

TEST_F(SkinTest, ConfigureXmlCarriesThisBuildsLabels) {
  std::optional<std::string> text = archive.read("configure/configure.xml");
  ASSERT_TRUE(text);
  // The start-up skips a byte-order mark and finds the id by plain text search.
  ASSERT_EQ(text->substr(0, 3), "\xEF\xBB\xBF");
  // Repeats the plain text search by hand. It takes the first '=' after the label, steps over it
  // and the opening quote, and reads up to the next quote. With '=' at 100 the value starts at
  // 102, the closing quote is at 105, and the length is 105 - 100 - 2 = 3. A space around '='
  // would break this, though it is valid XML.
  const std::size_t label = text->find("Downloader_id");
  const std::size_t equals = text->find('=', label);
  const std::size_t quote = text->find('"', equals + 2);
  EXPECT_EQ(text->substr(equals + 2, quote - equals - 2), "327");

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(text->data(), text->size()), tinyxml2::XML_SUCCESS);
  EXPECT_STREQ(doc.RootElement()->Attribute("name"), "Product_config");
  std::map<std::string, std::string> labels;
  for (const auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
    // The second member is false when the name was already in the map. Without this check a
    // repeated label would go unnoticed, as the map keeps only the first.
    EXPECT_TRUE(labels.emplace(e->Attribute("name"), e->Attribute("text")).second) << e->Attribute("name");
  }
  // The host is joined by literal concatenation, so the macro has to expand to a string literal.
  const std::string url = "https://" WAYLOFT_PRODUCT_DOWNLOAD_HOST "/downloads/extra/wayloft_wayloft_64.exe";
  std::map<std::string, std::string> expected = {
      {"Downloader_id", "327"}, {"Software_id", "0"}, {"Site_id", "336"}, {"Language_id", "1033"},
      {"Software_name", "Wayloft"}, {"Software_version", "1.0.0.0"}, {"Process_name", "Wayloft.exe"},
      {"Install_url", ""}, {"Download_url", url}, {"Extra_download_url", url}, {"Banner_url", ""},
      {"Licensefile_url", ""}, {"Md5", ""}, {"Filesize", ""}, {"ProductSize", ""}, {"Cnet_download_url", ""},
      {"Md5_extra", ""}, {"Gif_duration", "3"}, {"NeedStart_flag", "1"}, {"admin_flag", "1"}};
  // These labels must be present although they are empty: the maps are compared whole, so a
  // missing label fails just like an extra one.
  for (const char* language : {"english", "japanese", "german", "russian", "french", "spanish", "portuguese",
                               "italiano", "chinesesimp", "chinesetrad"}) {
    expected[std::string("product_url_") + language] = "";
  }
  EXPECT_EQ(labels, expected);
}

struct PictureSize {
  std::string path;
  int width, height;
};

TEST_F(SkinTest, PicturesHaveTheirSizes) {
  std::vector<PictureSize> cases = {
      {"skin/backgroud.png", 650, 360},       {"skin/backgroud_complete.png", 650, 360},
      {"skin/bg_message.png", 500, 190},      {"skin/message_help.png", 40, 40},
      {"skin/message_exclamation.png", 40, 40}, {"skin/waiting.png", 320, 320},
      {"skin/logo_running.png", 64, 64},      {"skin/icon/wayloft_256.png", 256, 256},
      {"skin/icon/wayloft_16.png", 16, 16},   {"skin/scrollbar.bmp", 8, 48},
  };
  for (int k = 1; k <= 3; ++k) cases.push_back({"skin/anima/" + std::to_string(k) + ".png", 650, 300});
  // Two digits with a leading zero, so the 21 pictures run from bg00 to bg20.
  for (int i = 0; i <= 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "skin/gif/bg%02d.png", i);
    cases.push_back({name, 320, 320});
  }
  for (const PictureSize& c : cases) {
    Bitmap bitmap = picture(archive, c.path);
    EXPECT_EQ(bitmap.width(), c.width) << c.path;
    EXPECT_EQ(bitmap.height(), c.height) << c.path;
  }
  // The carousel counts its pictures up to the first missing one: three.
  EXPECT_FALSE(archive.exists("skin/anima/4.png"));
  EXPECT_FALSE(archive.exists("skin/gif/bg21.png"));
}

TEST_F(SkinTest, EveryPictureALayoutNamesIsThereAndDecodes) {
  // file='...' in the keyed form, or a bare path ending in a picture's extension.
  const std::regex keyed(R"(file='([^']+)')"), bare(R"re("([^"'=]+\.(png|bmp))")re");
  // A set, so a picture that several layouts name is decoded and checked once.
  std::set<std::string> named;
  for (const char* layout : {"InstallMainWnd.xml", "InstallSetting.xml", "InstallRunning.xml", "InstallCustom.xml",
                             "InstallFinished.xml", "MessageBox.xml", "MessageBox_down.xml", "transWnd.xml",
                             "scrollbar.xml"}) {
    // A layout that is absent simply adds no names here; the first test is the one that reports
    // it.
    std::string xml = archive.read(layout).value_or("");
    for (const std::regex* pattern : {&keyed, &bare}) {
      // Group 1 is the path without its quotes in both patterns; the second group of the bare form
      // holds just the extension. The iterators point into xml, so that string has to outlive the
      // loop.
      for (std::sregex_iterator it(xml.begin(), xml.end(), *pattern), end; it != end; ++it) named.insert((*it)[1]);
    }
  }
  // Guards the loop below, which would pass without checking anything if the patterns stopped
  // matching the layouts.
  EXPECT_GT(named.size(), 30u);
  for (const std::string& path : named) {
    const Bitmap once = picture(archive, path);
    EXPECT_FALSE(once.empty()) << path;
    // Bitmap files need no scaled twins, so only the checks for PNG pictures follow.
    if (path.ends_with(".bmp")) continue;
    // Its twin for scale-2 screens: the same picture on twice the pixels each way.
    const Bitmap twice = picture(archive, skinkit::scaledPicturePath(path, 2));
    EXPECT_EQ(twice.width(), 2 * once.width()) << path;
    EXPECT_EQ(twice.height(), 2 * once.height()) << path;
    // The small controls also have one for 144 DPI, on 1.5 times the pixels.
    const bool smallControl = std::max(once.width(), once.height()) <= 64 && once.width() % 2 == 0 && once.height() % 2 == 0;
    const Bitmap oneAndAHalf = picture(archive, skinkit::scaledPicturePath(path, 1.5));
    // Works both ways: a small control must have the picture, and a larger or odd-sized one must
    // not. A 40 x 40 picture needs one of 60 x 60, a 650 x 360 background none. Both sides have to
    // be even, as 15 pixels would scale to 22.5.
    EXPECT_EQ(oneAndAHalf.empty(), !smallControl) << path;
    if (!oneAndAHalf.empty()) {
      EXPECT_EQ(oneAndAHalf.width(), once.width() * 3 / 2) << path;
      EXPECT_EQ(oneAndAHalf.height(), once.height() * 3 / 2) << path;
    }
  }
}

}  // namespace

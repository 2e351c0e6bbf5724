// Every language file of the skin: its shape, its keys, its format texts and its markup.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "skin_text_checks.h"

namespace {

// A row of the table below and the parameter of every LanguageFileTest. The flag decides which of
// two strings a file must hold: the placeholder when true, the product name when false.
struct LanguageFile {
  const char* file;
  bool comboHidden;  // its combo item is hidden: the product name is a placeholder
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct instead of the file name.
void PrintTo(const LanguageFile& f, std::ostream* os) { *os << f.file; }

// By language index.
const LanguageFile kLanguageFiles[] = {
    {"language_english.xml", false},     {"language_japanese.xml", false},
    {"language_chinese.xml", false},     {"language_spanish.xml", false},
    {"language_german.xml", false},      {"language_french.xml", false},
    {"language_russian.xml", false},     {"language_portuguese.xml", false},
    {"language_arabic.xml", false},      {"language_italiano.xml", false},
    {"language_chinesetrad.xml", false}, {"language_korean.xml", false},
    {"language_nederland.xml", true},    {"language_indonesian.xml", true},
    {"language_turkish.xml", true},      {"language_hindi.xml", true},
    {"language_thai.xml", false},        {"language_malay.xml", false},
    {"language_swedish.xml", true},      {"language_czech.xml", true},
};

// Compared with the file without regard to order. The glyph test counts 23 texts here and 30 on
// the message page, so a key added to either list changes that sum too.
const std::vector<std::string> kInstallPageKeys = {
    "select_language_text", "install_btn", "install_setting", "license_link", "browser_btn",
    "space_need", "space_free", "install_label", "install_path_text", "install_minbtn",
    "install_closebtn", "finish_label", "start_app", "agree_improvement", "extra_text",
    "text_fail_retry", "retry_btn", "text_fail_advice", "anima_text_1", "anima_text_2",
    "anima_text_3", "anima_text_4", "anima_text_5"};

// These must match the name attributes byte for byte, so a spelling changed here has to change in
// all the language files as well.
const std::vector<std::string> kMessagePageKeys = {
    "ClickShortcutToLaunchText", "FinshDesText", "FinshQueText", "ReplaceDesText", "ReplaceQueText",
    "CancelDesText", "CancelQueText", "AppExistDesText", "AppExistQueText", "PathErrorDesText",
    "PathErrorQueText", "YesText", "NoText", "ReplaceText", "CancelText", "InstallRunTimeOutDesText",
    "InstallRunTimeOutQueText", "MD5FailDesText", "MD5FailQueText", "UrlFailDexText", "UrlFailQueText",
    "ProxyFailDesText", "FilesFailDesText", "InternetFailDesText", "InternetFailQueText", "InternetTimeoutDesText", "InternetTimeoutQueText",
    "ConfirmText", "NoEnoughSpaceDesText", "OkButtonText"};

// The questions under these descriptions are empty: the message box hides its question line.
const std::set<std::string> kEmptyQuestionKeys = {
    "CancelQueText", "AppExistQueText", "InstallRunTimeOutQueText", "MD5FailQueText",
    "UrlFailQueText", "InternetFailQueText", "InternetTimeoutQueText"};

// The conversions each format text must take: what the window passes to it.
const std::map<std::string, std::set<std::string>> kFormatKeys = {
    {"install_label", {"f", "F", "e", "E", "g", "G"}},  // the progress, a double
    {"space_free", {"f", "F", "e", "E", "g", "G"}},     // free gigabytes, a double
    {"space_need", {"", "s"}},                          // the product size text, if shown
};

// Matched by file name: a file renamed in the table above has to be renamed here too, or it loses
// its exemption from the curly quote test.
const std::set<std::string> kCjkFiles = {"language_japanese.xml", "language_chinese.xml",
                                         "language_chinesetrad.xml", "language_korean.xml"};
const char kPlaceholder[] = "[PRODUCT]";
const char kProductName[] = "Wayloft";

using Page = std::vector<std::pair<std::string, std::string>>;  // key, value in file order

// The pages can be relied on only while error is empty, because a parse that stops early leaves
// them empty or partly filled. The raw bytes are kept for the tests on encoding and product name,
// which do not go through the XML parser.
struct ParsedFile {
  std::string bytes;
  Page installPage, messagePage;
  std::string error;  // empty when the shape is right
};

// A file that cannot be opened gives an empty string, so the caller sees it just like an empty
// file. Binary mode keeps line ends and a byte-order mark as they are stored.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends the name and text of each child in file order and stops at the first child of another
// shape, returning the reason. Repeated names are kept, so that the key test can see them.
std::string readPage(const tinyxml2::XMLElement* page, Page& out) {
  for (auto* label = page->FirstChildElement(); label; label = label->NextSiblingElement()) {
    const char* name = label->Attribute("name");
    const char* text = label->Attribute("text");
    if (std::string_view(label->Name()) != "Label" || !name || !text)
      return std::string("a child of ") + page->Attribute("name") + " is not a Label with name and text";
    // The attribute pointers belong to the XML document, which ends with parseLanguageFile. The
    // page therefore stores copies.
    out.emplace_back(name, text);
  }
  return "";
}

// Checks the shape from the outside in and stops at the first mismatch: a root layout, one named
// layout inside it, then install_page and message_page with their labels.
ParsedFile parseLanguageFile(const std::string& file) {
  ParsedFile parsed;
  parsed.bytes = readFile(std::string(WAYLOFT_SKIN_DIR) + "/language/" + file);
  // The comma operator sets the error first and then returns the whole struct; the returns below
  // work the same way.
  if (parsed.bytes.empty()) return parsed.error = "missing or empty", parsed;
  tinyxml2::XMLDocument doc;
  // tinyxml2 skips a leading UTF-8 byte-order mark, so a file with one still parses here. Only the
  // test on the raw bytes catches it.
  if (doc.Parse(parsed.bytes.data(), parsed.bytes.size()) != tinyxml2::XML_SUCCESS)
    return parsed.error = std::string("not well-formed: ") + doc.ErrorStr(), parsed;
  const auto* root = doc.RootElement();
  if (std::string_view(root->Name()) != "VerticalLayout") return parsed.error = "root is not a VerticalLayout", parsed;
  const auto* language = root->FirstChildElement();
  // The null test has to stay first, since the calls after it need an element. A second language
  // layout in the same file is an error too.
  if (!language || language->NextSiblingElement() || std::string_view(language->Name()) != "VerticalLayout" ||
      !language->Attribute("name"))
    return parsed.error = "the root must hold one named VerticalLayout", parsed;
  const auto* install = language->FirstChildElement();
  const auto* message = install ? install->NextSiblingElement() : nullptr;
  // With two arguments, Attribute returns null unless the value matches, so each negation reads
  // "is not this page". The order counts: install_page has to be the first child and message_page
  // the second.
  if (!install || !message || message->NextSiblingElement() || !install->Attribute("name", "install_page") ||
      !message->Attribute("name", "message_page") || std::string_view(install->Name()) != "VerticalLayout" ||
      std::string_view(message->Name()) != "VerticalLayout")
    return parsed.error = "the language layout must hold install_page and message_page", parsed;
  parsed.error = readPage(install, parsed.installPage);
  // Read only when the first page was sound, or its error would be overwritten.
  if (parsed.error.empty()) parsed.error = readPage(message, parsed.messagePage);
  return parsed;
}

std::vector<std::string> keysOf(const Page& page) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : page) keys.push_back(key);
  return keys;
}

// Takes its argument by value, so the constant key lists can be passed in and stay unsorted.
std::vector<std::string> sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

// GoogleTest builds a new fixture for each test and parameter, so each test reads and parses its
// file afresh and shares nothing with the others.
class LanguageFileTest : public testing::TestWithParam<LanguageFile> {
 protected:
  void SetUp() override {
    parsed_ = parseLanguageFile(GetParam().file);
    // A fatal failure in SetUp keeps the test body from running, so the bodies may rely on both
    // pages being complete.
    ASSERT_EQ(parsed_.error, "");
  }
  // A missing key gives the same "" as an empty text; the key test is what tells the two apart.
  std::string value(const Page& page, const std::string& key) const {
    for (const auto& [k, v] : page)
      if (k == key) return v;
    return "";
  }
  std::vector<std::pair<std::string, std::string>> allValues() const {
    Page all = parsed_.installPage;
    all.insert(all.end(), parsed_.messagePage.begin(), parsed_.messagePage.end());
    return all;
  }
  ParsedFile parsed_;
};

TEST_P(LanguageFileTest, IsUtf8WithoutByteOrderMark) {
  EXPECT_TRUE(skintext::isValidUtf8(parsed_.bytes));
  // Searching backwards from position 0 can match only at the very start, so the result is 0 for a
  // file that begins with the mark and npos for any other.
  EXPECT_NE(parsed_.bytes.rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST_P(LanguageFileTest, HasExactlyTheKeysOfBothPages) {
  // Sorted lists rather than sets, so a key that appears twice fails just like a missing or an
  // extra one.
  EXPECT_EQ(sorted(keysOf(parsed_.installPage)), sorted(kInstallPageKeys));
  EXPECT_EQ(sorted(keysOf(parsed_.messagePage)), sorted(kMessagePageKeys));
}

// The comparison works both ways: a listed question with text fails, and so does any other key
// without text.
TEST_P(LanguageFileTest, OnlyTheHiddenQuestionsAreEmpty) {
  for (const auto& [key, text] : allValues())
    EXPECT_EQ(text.empty(), kEmptyQuestionKeys.count(key) == 1) << key;
}

TEST_P(LanguageFileTest, FormatTextsTakeWhatTheWindowPasses) {
  for (const auto& [key, text] : parsed_.installPage) {
    auto conversions = skintext::printfConversions(text);
    auto format = kFormatKeys.find(key);
    if (format == kFormatKeys.end()) continue;
    ASSERT_TRUE(conversions.has_value()) << key << ": " << text;
    // The conversions are compared as one string. "Installing... %0.f%%" gives "f" and passes for
    // install_label, while a text with two numbers gives "ff", which is in no set.
    EXPECT_EQ(format->second.count(*conversions), 1u) << key << ": " << text;
  }
  // The loop checks only the keys it meets. A missing install_label arrives here as "", has no
  // conversions and fails.
  EXPECT_NE(skintext::printfConversions(value(parsed_.installPage, "install_label")), "")
      << "the progress must be shown";
}

TEST_P(LanguageFileTest, NoCurlyQuotesOutsideChineseJapaneseAndKorean) {
  const std::string file = GetParam().file;
  if (kCjkFiles.count(file)) return;
  for (const auto& [key, text] : allValues()) EXPECT_FALSE(skintext::hasCurlyQuote(text)) << key << ": " << text;
}

TEST_P(LanguageFileTest, MarkupIsSound) {
  for (const auto& [key, text] : allValues()) EXPECT_EQ(skintext::markupProblem(text), "") << key << ": " << text;
}

TEST_P(LanguageFileTest, LinksAndLineBreaksWhereTheWindowNeedsThem) {
  // The window reacts to a click on the link of these two texts.
  for (const char* key : {"license_link", "text_fail_advice"}) {
    std::string text = value(parsed_.installPage, key);
    EXPECT_NE(text.find("{a"), std::string::npos) << key;
    EXPECT_NE(text.find("{/a}"), std::string::npos) << key;
  }
  // A caption breaks into two lines at its first "{n}"; a second one would be drawn as text.
  for (int i = 1; i <= 5; ++i) {
    std::string text = value(parsed_.installPage, "anima_text_" + std::to_string(i));
    std::size_t first = text.find("{n}");
    EXPECT_NE(first, std::string::npos) << i;
    EXPECT_EQ(text.find("{n}", first + 1), std::string::npos) << i;
    // Steps over the three characters of "{n}": in "Up{n}down" first is 2 and the search starts at
    // 5. Without a line break first is npos and the sum wraps to 2, so the search still runs
    // without an exception.
    EXPECT_EQ(text.find_first_of("{}", first + 3), std::string::npos) << "captions are drawn without markup";
    EXPECT_EQ(text.substr(0, first).find_first_of("{}"), std::string::npos) << "captions are drawn without markup";
  }
  // Also shown in a plain system message box, so it carries no markup.
  EXPECT_EQ(value(parsed_.messagePage, "ClickShortcutToLaunchText").find('{'), std::string::npos);
}

TEST_P(LanguageFileTest, NamesTheProductOrCarriesThePlaceholder) {
  bool hidden = GetParam().comboHidden;
  // Each file must hold exactly one of the two strings, the one its flag calls for. The search
  // covers the raw bytes, so XML comments and attribute names count as well.
  EXPECT_EQ(parsed_.bytes.find(kPlaceholder) != std::string::npos, hidden);
  EXPECT_EQ(parsed_.bytes.find(kProductName) != std::string::npos, !hidden);
  for (const auto& [key, format] : kFormatKeys)
    EXPECT_EQ(value(parsed_.installPage, key).find(kPlaceholder), std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(Skin, LanguageFileTest, testing::ValuesIn(kLanguageFiles),
                         [](const testing::TestParamInfo<LanguageFile>& info) {
                           std::string name = info.param.file;
                           // "language_english.xml" has 20 characters: 9 for the prefix and 4 for
                           // the extension leave 7, "english". GoogleTest accepts only letters,
                           // digits and underscores in these names, so the dot must go.
                           name = name.substr(9, name.size() - 9 - 4);  // between "language_" and ".xml"
                           return name;
                         });

TEST(LanguageFiles, TheFolderHoldsExactlyTheTwentyFiles) {
  std::set<std::string> expected, found;
  for (const LanguageFile& f : kLanguageFiles) expected.insert(f.file);
  // Lists the folder itself without descending, so a stray file or a subfolder ends up in found
  // and fails the comparison.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(WAYLOFT_SKIN_DIR) + "/language"))
    found.insert(entry.path().filename().string());
  // The set drops repeated names, so a file entered twice in the table shows up here as a lower
  // count.
  EXPECT_EQ(expected.size(), 20u);
  EXPECT_EQ(found, expected);
}

}  // namespace

// License.xml: one hidden licence control per language, each with its agreement.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "skin_text_checks.h"

namespace {

// By language index.
const char* const kLicenceControls[] = {
    "license_english",    "license_japanese",   "license_chinese",    "license_spanish",
    "license_german",     "license_french",     "license_russian",    "license_portuguese",
    "license_arabic",     "license_italiano",   "license_chinesetrad", "license_korean",
    "license_nederlands", "license_indonesian", "license_turkish",    "license_hindi",
    "license_thai",       "license_malay",      "license_swedish",    "license_czech"};

// The map points at elements owned by doc_, so its entries hold only as long as that document is
// neither parsed again nor cleared. Each test loads the file anew.
class LicenceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(WAYLOFT_SKIN_DIR) + "/License.xml", std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes_.empty());
    ASSERT_EQ(doc_.Parse(bytes_.data(), bytes_.size()), tinyxml2::XML_SUCCESS) << doc_.ErrorStr();
    // Keyed by name, so the tests below do not depend on the order of the controls in the file.
    for (auto* control = doc_.RootElement()->FirstChildElement(); control; control = control->NextSiblingElement())
      if (const char* name = control->Attribute("name")) controls_[name] = control;
  }
  std::string bytes_;
  tinyxml2::XMLDocument doc_;
  std::map<std::string, const tinyxml2::XMLElement*> controls_;
};

TEST_F(LicenceFileTest, IsUtf8) { EXPECT_TRUE(skintext::isValidUtf8(bytes_)); }

TEST_F(LicenceFileTest, HoldsTheTwentyHiddenControlsAndNothingElse) {
  // The equal count, together with finding each listed name below, proves that the map has no
  // other names.
  EXPECT_EQ(controls_.size(), std::size(kLicenceControls));
  for (const char* name : kLicenceControls) {
    auto found = controls_.find(name);
    ASSERT_NE(found, controls_.end()) << name;
    // Attribute returns null unless the value is exactly "false", so a control without the
    // attribute fails too.
    EXPECT_TRUE(found->second->Attribute("visible", "false")) << name;
  }
}

TEST_F(LicenceFileTest, EachControlHoldsAWholeAgreement) {
  for (const char* name : kLicenceControls) {
    auto found = controls_.find(name);
    ASSERT_NE(found, controls_.end()) << name;
    // A missing attribute is a null pointer, from which no string may be built. The "" used
    // instead fails the size check below.
    std::string text = found->second->Attribute("text") ? found->second->Attribute("text") : "";
    // Counts bytes, not characters: in a script that takes three bytes per character in UTF-8, 667
    // characters are enough.
    EXPECT_GT(text.size(), 2000u) << name;
    EXPECT_NE(text.find("Wayloft"), std::string::npos) << name;
    // Line breaks are real newlines (&#10;), so the text reads the same with or without markup.
    EXPECT_NE(text.find('\n'), std::string::npos) << name;
    EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << name;
  }
}

TEST_F(LicenceFileTest, NoCurlyQuotesOutsideChineseJapaneseAndKorean) {
  const std::set<std::string> cjk = {"license_japanese", "license_chinese", "license_chinesetrad", "license_korean"};
  for (const auto& [name, control] : controls_) {
    if (cjk.count(name)) continue;
    // The null guard is needed here as well, because a string_view cannot be made from a null
    // pointer.
    EXPECT_FALSE(skintext::hasCurlyQuote(control->Attribute("text") ? control->Attribute("text") : "")) << name;
  }
}

}  // namespace

/*
 * Compares urlEncode, formEncode and base64Encode with fixed tables of input and expected text.
 */
#include "telemetry/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, UrlAndFormEncodingDifferAsTheServicesExpect) {
  struct Case {
    std::string text, url, form;
  } cases[] = {
      {" ", "%20", "+"},
      {"/", "%2f", "%2F"},
      {"=", "=", "%3D"},
      {"&", "&", "%26"},
      {"aZ9-_.~", "aZ9-_.~", "aZ9-_.~"},
      {"!*'()", "!*'()", "%21%2A%27%28%29"},
      {"\xC3\xA9", "%c3%a9", "%C3%A9"},
  };
  // urlEncode leaves = and & alone, so a whole query can go through it; formEncode escapes them,
  // which suits a single value.
  for (const Case& c : cases) {
    EXPECT_EQ(weblog::urlEncode(c.text), c.url) << c.text;
    EXPECT_EQ(weblog::formEncode(c.text), c.form) << c.text;
  }
}

TEST(TextEncoding, Base64MatchesRfc4648) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
  };
  // The bytes FF FE give "//4=", which covers the slash of the standard alphabet and bytes above
  // 7F.
  for (const auto& [bytes, encoded] : vectors) EXPECT_EQ(weblog::base64Encode(bytes), encoded) << bytes;
}

}  // namespace

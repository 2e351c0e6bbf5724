/*
 * Table-driven checks of two functions: channelName, which turns a site id and a download address
 * into a label, and base64Decode, which has to refuse text that is not canonical. A failed row
 * prints its input and the loop goes on to the next.
 */
#include "system/channel_name.h"

#include <gtest/gtest.h>

#include "system/base64.h"

namespace {

using FuntionImpl::base64Decode;
using FuntionImpl::channelName;

// Ids 2, 61 and 84 appear with several addresses because the address can change their label; 336
// keeps its number even with "_bing_" in the address. For id 2 the underscore before the word
// matters, so "wayloftbing.exe" stays CVNET. Letter case is ignored for ids 2 and 61 but counts
// for 84, where "PellworthBing" matches and "pellworthbing" does not.
TEST(ChannelName, EverySiteOfTheTable) {
  struct Case {
    int siteId;
    const char* url;
    const char* label;
  } cases[] = {
      {1, "", "CV"},
      {2, "", "CVNET"},
      {2, "http://dl.corvane.com/wayloft_bing_setup.exe", "Bing"},
      {2, "http://dl.corvane.com/wayloft_BING_setup.exe", "Bing"},
      {2, "http://dl.corvane.com/wayloft_bing.exe", "Bing"},
      {2, "http://dl.corvane.com/wayloft_yahoo_setup.exe", "Yahoo"},
      {2, "http://dl.corvane.com/wayloft_Yahoo.exe", "Yahoo"},
      {2, "http://dl.corvane.com/wayloft_yahoo_bing_.exe", "Bing"},  // Bing is asked first
      {2, "http://dl.corvane.com/wayloftbing.exe", "CVNET"},
      {5, "", "Merrow"},
      {6, "", "Tool"},
      {8, "", "RXNET"},
      {10, "", "RX"},
      {12, "", "Lindenvale"},
      {14, "", "Card"},
      {54, "", "ZHCN"},
      {118, "", "ZHCN"},
      {61, "", "Oxbrook"},
      {61, "http://dl.corvane.com/wayloft_online.exe", "OxbrookOnline"},
      {61, "http://dl.corvane.com/wayloft_ONLINE_x.exe", "OxbrookOnline"},
      {66, "", "pellworth"},
      {74, "", "OxbrookNet"},
      {84, "", "pellworthnet"},
      {84, "http://dl.corvane.com/wayloft_PellworthBing.exe", "pellworthnet-bing"},
      {84, "http://dl.corvane.com/wayloft_pellworthbing_x.exe", "pellworthnet"},
      {90, "", "Gravelton"},
      {93, "", "KWYCN"},
      {127, "", "KWYCN"},
      {133, "", "KWYSoftware"},
      {290, "", "KWYSoftware"},
      {188, "", "Tarnel"},
      {206, "", "MerrowNet"},
      {271, "", "Quillon"},
      {272, "", "Vexmere"},
      {305, "", "QuillonNet"},
      // Everything else: the id itself.
      {0, "", "0"},
      {336, "http://dl.corvane.com/wayloft_bing_.exe", "336"},
      {-7, "", "-7"},
      {2147483647, "", "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(channelName(c.siteId, c.url), c.label) << c.siteId << " " << c.url;
}

TEST(Base64, DecodesCanonicalTextOnly) {
  struct Case {
    const char* text;
    // nullopt expects a refusal, which is distinct from the empty string that empty text decodes
    // to.
    std::optional<std::string> decoded;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"AA==", std::string(1, '\0')},
      {"Zm9", std::nullopt},     // length
      {"Zg=", std::nullopt},
      {"Z===", std::nullopt},    // too much padding
      {"Zh==", std::nullopt},    // bits left over
      {"Zm9v!A==", std::nullopt},
      {"Zm=v", std::nullopt},    // padding inside
      {"Zm9 v", std::nullopt},
  };
  // "Zh==" shows the leftover-bits rule: h is 33, binary 100001, and its low four bits fall
  // outside the single decoded byte, so they must be zero. In "Zg==" g is 32, binary 100000, and
  // the text is accepted.
  for (const auto& c : cases) EXPECT_EQ(base64Decode(c.text), c.decoded) << c.text;
}

}  // namespace

/*
 * Checks conversion between UTF-8, wide text and numbered code pages in both directions.
 * Well-formed text has to survive unchanged, embedded zeros included, while malformed input is
 * turned into U+FFFD instead of making the call fail. The UTF-16 length is counted from UTF-8
 * input by the same replacement rule. Expected bytes are written as escapes, so the results do not
 * depend on the encoding of the source.
 */
#include "system/text_conversion.h"

#include <gtest/gtest.h>

namespace {

using namespace FuntionImpl;

TEST(TextConversion, RoundTripsEveryPlane) {
  const std::wstring wide = L"A\u00e9\u4e2d\u6587\U0001F600 \u0440\u0443\u0441";
  // The characters take one, two, three and four bytes: A is 41, U+00E9 is c3 a9, U+4E2D is e4 b8
  // ad and U+1F600 is f0 9f 98 80.
  const std::string utf8 = "A\xc3\xa9\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80 \xd1\x80\xd1\x83\xd1\x81";
  EXPECT_EQ(toUtf8(wide), utf8);
  EXPECT_EQ(toAnsi(wide), utf8);
  EXPECT_EQ(toWide(utf8), wide);
  EXPECT_EQ(toWide(utf8, kCodePageUtf8), wide);
  EXPECT_EQ(toWide(""), L"");
  EXPECT_EQ(toUtf8(L""), "");
}

TEST(TextConversion, ConvertsTheWholeTextIncludingZeros) {
  // The length is given explicitly because construction from the literal alone would stop at the
  // zero.
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(toWide(withZero), std::wstring(L"a\0b", 3));
  EXPECT_EQ(toUtf8(std::wstring(L"a\0b", 3)), withZero);
}

TEST(TextConversion, InvalidUtf8BecomesReplacementCharacters) {
  // A truncated but so far valid prefix counts as one error: e4 b8 gives one U+FFFD. Bytes that
  // can never begin a valid sequence count singly: after ed, a0 is not allowed, so ed a0 80 gives
  // three.
  struct Case {
    std::string input;
    std::wstring expected;
  } cases[] = {
      {"\xff", L"\ufffd"},
      {"a\x80z", L"a\ufffdz"},
      {"\xc3", L"\ufffd"},                     // cut short at the end
      {"\xe4\xb8", L"\ufffd"},                 // one bad sequence, one replacement
      {"\xe4\xb8z", L"\ufffdz"},
      {"\xc0\xaf", L"\ufffd\ufffd"},           // overlong
      {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"}, // a surrogate
      {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
      {"\xf0\x9f\x98", L"\ufffd"},
  };
  for (const auto& c : cases) EXPECT_EQ(toWide(c.input), c.expected) << testing::PrintToString(c.input);
}

TEST(TextConversion, WideUnitsThatAreNoCharacterBecomeReplacements) {
  const std::wstring loneSurrogates{static_cast<wchar_t>(0xD800), L'x', static_cast<wchar_t>(0xDC00)};
  EXPECT_EQ(toUtf8(loneSurrogates), "\xef\xbf\xbdx\xef\xbf\xbd");
  if constexpr (sizeof(wchar_t) == 4) {  // units beyond Unicode exist only in 32-bit wide text
    // Converted to 32 bits, -1 is the largest unit value, far above the last code point 0x10FFFF.
    const std::wstring beyond{static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    EXPECT_EQ(toUtf8(beyond), "\xef\xbf\xbd\xef\xbf\xbd");
  }
}

TEST(TextConversion, OtherCodePagesThroughTheSystemConverters) {
  EXPECT_EQ(toWide("\xd6\xd0\xce\xc4", 936), L"\u4e2d\u6587");
  EXPECT_EQ(toWide("caf\xe9", 1252), L"caf\u00e9");
  // ce is the first half of a two-byte character whose second byte is missing; the complete
  // character before it is kept.
  EXPECT_EQ(toWide("\xd6\xd0\xce", 936), L"\u4e2d\ufffd");  // cut short
  EXPECT_EQ(toWide("x", 99999), L"");                        // no such code page
}

TEST(TextConversion, Utf16LengthCountsSurrogatePairsTwice) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\xe4\xb8\xad"), 1u);
  // U+1F600 lies above U+FFFF and needs two UTF-16 units, although it is four bytes here.
  EXPECT_EQ(utf16Length("\xf0\x9f\x98\x80"), 2u);
  // The invalid byte counts as its replacement, U+FFFD, which is one unit.
  EXPECT_EQ(utf16Length("\xff"), 1u);
}

}  // namespace

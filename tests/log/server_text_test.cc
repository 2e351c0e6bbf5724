#include <gtest/gtest.h>

#include "log/server_text.h"

namespace {

TEST(ServerText, EscapesControlBytesAndCutsLongText) {
  const std::string longLine = "Content-Range: bytes 5-9/10" + std::string(90 * 1024, ' ');
  const struct {
    const char* what;
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"a header line loses its line end", "Content-Length: 10\r\n", 64, "Content-Length: 10"},
      {"a forged line end inside", "a\r\n1999-01-01 forged line", 64, "a\\r\\n1999-01-01 forged line"},
      {"escape, tab, NUL and DEL", std::string("x\x1b[2J\t\0\x7f", 8), 64, "x\\x1b[2J\\t\\x00\\x7f"},
      {"a backslash stays readable", "a\\b", 64, "a\\\\b"},
      {"UTF-8 passes", "Größe", 64, "Größe"},
      {"padded to 90 KB", longLine, 32, "Content-Range: bytes 5-9/10     ... (92155 more bytes)"},
      {"a cut never splits a character", "ab\xc3\xa9", 3, "ab... (2 more bytes)"},
      {"an escape is never split", "ab\x01", 4, "ab... (1 more bytes)"},
      {"a C1 control in UTF-8 (CSI)", "a\xc2\x9b" "2J", 64, "a\\xc2\\x9b2J"},
      {"bytes that are no UTF-8", "a\xff\xc3(\xe2\x82", 64, "a\\xff\\xc3(\\xe2\\x82"},
      {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", 64,
       "\\xc0\\xaf\\xed\\xa0\\x80"},
      {"four-byte characters pass", "\xf0\x9f\x98\x80!", 64, "\xf0\x9f\x98\x80!"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::serverText(c.text, c.limit), c.shown) << c.what;
  EXPECT_LE(logging::serverText(longLine).size(), logging::kServerTextLimit + 32);
}

}  // namespace

// The checkers must catch the faults the file tests rely on them for.
#include "skin_text_checks.h"

#include <gtest/gtest.h>

namespace skintext {
namespace {

TEST(SkinTextChecks, Utf8) {
  EXPECT_TRUE(isValidUtf8("Čeština 日本語 العربية 🙂"));
  EXPECT_FALSE(isValidUtf8("\xC3"));              // cut short
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUtf8("caf\xE9"));           // Latin-1
}

TEST(SkinTextChecks, PrintfConversions) {
  struct Case {
    const char* format;
    std::optional<std::string> conversions;
  };
  const Case cases[] = {
      {"Installing... %0.f%%", "f"},
      {"Space available : %.1fGB", "f"},
      {"%%%0.f", "f"},
      {"%lf and %s", "fs"},
      {"no conversion", ""},
      {"50%", std::nullopt},
      {"50% done", "d"},  // "% d" reads an int
      {"%*.1f", std::nullopt},
      {"%Lf", std::nullopt},
      {"%PRODUCT%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(printfConversions(c.format), c.conversions) << c.format;
}

TEST(SkinTextChecks, Markup) {
  struct Case {
    const char* text;
    bool sound;
  };
  const Case cases[] = {
      {"{f 1}Text{/f}", true},
      {"{f 1}Text{/c}{/f}", true},  // nothing of its kind open: dropped when drawn
      {"{c #FF4A4A4A}{b}x{/b}{/c}{n}{a https://example.test/}y{/a}{a}z{/a}", true},
      {"{f 1}open", false},
      {"{f 1}{b}x{/f}{/b}", false},
      {"{N}", false},
      {"{f}x{/f}", false},
      {"{c red}x{/c}", false},
      {"{n}{/n}", false},
      {"brace { alone", false},
      {"{i pic.png}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(markupProblem(c.text).empty(), c.sound) << c.text;
}

}  // namespace
}  // namespace skintext

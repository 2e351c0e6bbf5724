// The skin's text markup, attribute values and image attributes.
#include <gtest/gtest.h>

#include "skinkit/attribute_text.h"
#include "skinkit/image_spec.h"
#include "skinkit/rich_text.h"

namespace {

using namespace skinkit;

TEST(Markup, TagsBecomeStyledRuns) {
  RichText text = parseMarkup("{f 1}Hello {b}bold{/b} {c #FF102030}red{/c}{/f}{n}{i}{u}end{/u}{/i}");
  // A run ends wherever the style changes: "Hello ", "bold", the single space, "red", the line
  // break and "end". The space is a run of its own because it is neither bold nor coloured.
  ASSERT_EQ(text.runs.size(), 6u);
  EXPECT_EQ(text.runs[0].text, "Hello ");
  EXPECT_EQ(text.runs[0].font, 1);
  EXPECT_TRUE(text.runs[1].bold);
  EXPECT_EQ(text.runs[1].text, "bold");
  EXPECT_EQ(text.runs[3].color, 0xFF102030u);
  EXPECT_EQ(text.runs[4].text, "\n");
  // The font was closed before the line break, and -1 means that no font is set.
  EXPECT_EQ(text.runs[4].font, -1);
  EXPECT_TRUE(text.runs[5].italic && text.runs[5].underline);
  EXPECT_EQ(text.plainText(), "Hello bold red\nend");
}

TEST(Markup, LinksCarryTheirUrls) {
  RichText text = parseMarkup("See {a https://a.test/x?y=1}here{/a} or {a}there{/a}.");
  ASSERT_EQ(text.links.size(), 2u);
  EXPECT_EQ(text.links[0], "https://a.test/x?y=1");
  // A link without an address still gets an entry, an empty one, so that the indexes held by the
  // runs stay in step with the list.
  EXPECT_EQ(text.links[1], "");
  EXPECT_EQ(text.runs[1].text, "here");
  EXPECT_EQ(text.runs[1].link, 0);
  EXPECT_EQ(text.runs[3].link, 1);
  // Text outside a link has -1 instead of an index into links.
  EXPECT_EQ(text.runs[4].link, -1);
}

TEST(Markup, OddInputIsTextOrDropped) {
  struct Case {
    const char* markup;
    const char* plain;
  } cases[] = {
      // The shipped texts close a colour they never opened.
      {"{f 1}Are you sure?{/c}{/f}", "Are you sure?"},
      {"a {zz 3}b", "a b"},
      {"brace { without end", "brace { without end"},
      {"{x 8}x", "  x"},
      {"{i logo.png}pic", "pic"},
      {"", ""},
      {"first {n}second {n}third", "first \nsecond \nthird"},
  };
  // Only the plain text is compared. An unknown tag vanishes, an unclosed brace stays as text, and
  // {i} with a file name adds no text.
  for (const Case& c : cases) EXPECT_EQ(parseMarkup(c.markup).plainText(), c.plain) << c.markup;
}

TEST(AttributeText, ParsesTheLayoutsValueForms) {
  EXPECT_EQ(parseColor("#FF00FF00"), 0xFF00FF00u);
  EXPECT_EQ(parseColor("0x80112233"), 0x80112233u);
  // Six digits carry no alpha, so the colour is made opaque.
  EXPECT_EQ(parseColor("#333333"), 0xFF333333u);
  EXPECT_FALSE(parseColor("#GG0000"));
  EXPECT_FALSE(parseColor(""));
  EXPECT_EQ(parseRect("0,0,0,310"), (Rect{0, 0, 0, 310}));
  // Numbers that are not given count as 0.
  EXPECT_EQ(parseRect("4,4"), (Rect{4, 4, 0, 0}));
  EXPECT_EQ(parseSize("650, 560"), (Size{650, 560}));
  EXPECT_TRUE(parseBool("TRUE"));
  EXPECT_FALSE(parseBool("no"));
  auto list = parseAttributeList(R"(textcolor="#FF000000" height='30' broken="x)");
  // The third attribute has no closing quote and is dropped, while the two before it are kept.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].first, "height");
  EXPECT_EQ(list[1].second, "30");
}

TEST(ImageAttribute, BarePathOrKeyedParts) {
  ImageSpec bare = parseImageSpec("skin\\bg_message.png");
  EXPECT_EQ(bare.file, "skin\\bg_message.png");
  EXPECT_TRUE(bare.source.empty());

  // Keys may come in one string in this form, and the unknown key at the end must not disturb the
  // others.
  ImageSpec keyed = parseImageSpec("file='skin/btn.png' source='0,0,10,20' dest='1,2,11,22' corner='2,2,2,2' "
                                   "mask='#FFFF00FF' fade='128' xtiled='true' other='1'");
  EXPECT_EQ(keyed.file, "skin/btn.png");
  EXPECT_EQ(keyed.source, (Rect{0, 0, 10, 20}));
  EXPECT_EQ(keyed.dest, (Rect{1, 2, 11, 22}));
  EXPECT_EQ(keyed.corner, (Rect{2, 2, 2, 2}));
  EXPECT_EQ(keyed.mask, 0xFFFF00FFu);
  EXPECT_EQ(keyed.fade, 128);
  EXPECT_TRUE(keyed.xtiled);
}

}  // namespace

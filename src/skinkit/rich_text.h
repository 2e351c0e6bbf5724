// The skin's text markup: {f N} font, {c #AARRGGBB} colour, {b} bold, {i} italic,
// {u} underline, {s} strike-out, {a url} link, {n} line break, {p} paragraph, {x N}
// horizontal space, each closed by its {/..} tag. Markup becomes a list of styled runs;
// unknown tags and unmatched closing tags are dropped. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skinkit/attribute_text.h"

namespace skinkit {

struct TextRun {
  std::string text;
  int font = -1;  // font id, -1: the control's font
  std::optional<Argb> color;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int link = -1;  // index into RichText::links
  bool operator==(const TextRun&) const = default;
};

struct RichText {
  std::vector<TextRun> runs;
  std::vector<std::string> links;  // the url of each {a}, in order; "" when the tag names none
  std::string plainText() const;
};

RichText parseMarkup(std::string_view markup);
// A text without markup as one run.
RichText plainRun(std::string_view text);

}  // namespace skinkit

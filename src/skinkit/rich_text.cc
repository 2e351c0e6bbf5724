/*
 * Turns markup into styled runs in one pass from left to right. The parser cuts the input at
 * braces: text between tags goes to append(), which stamps it with the style in force, and each
 * tag's body goes to tag(), which changes that style or appends characters of its own. Fonts and
 * colours are stacks and the four switches are counters, so nested tags restore what was in force
 * before them.
 */
#include "skinkit/rich_text.h"

#include <algorithm>
#include <vector>

namespace skinkit {
namespace {

class MarkupParser {
 public:
  RichText parse(std::string_view markup) {
    while (!markup.empty()) {
      std::size_t brace = markup.find('{');
      if (brace == std::string_view::npos) {
        append(markup);
        break;
      }
      append(markup.substr(0, brace));
      markup.remove_prefix(brace);
      std::size_t close = markup.find('}');
      if (close == std::string_view::npos) {  // a lone brace is text
        append(markup);
        break;
      }
      tag(markup.substr(1, close - 1));
      markup.remove_prefix(close + 1);
    }
    // Moves the result out, so a parser serves one parse; parseMarkup() makes a fresh one per
    // call.
    return std::move(out_);
  }

 private:
  void append(std::string_view text) {
    if (text.empty()) return;
    TextRun run;
    run.text = std::string(text);
    run.font = fonts_.empty() ? -1 : fonts_.back();
    if (!colors_.empty()) run.color = colors_.back();
    run.bold = bold_ > 0;
    run.italic = italic_ > 0;
    run.underline = underline_ > 0;
    run.strike = strike_ > 0;
    run.link = link_;
    if (!out_.runs.empty()) {
      // The probe borrows the last run's text so that == compares style alone. Equal style extends
      // that run: "a{b}{/b}b" gives the single run "ab".
      TextRun& last = out_.runs.back();
      TextRun probe = run;
      probe.text = last.text;
      if (probe == last) {
        last.text += run.text;
        return;
      }
    }
    out_.runs.push_back(std::move(run));
  }

  static void pop(int& counter) {
    // Stopping at zero keeps a stray closing tag from cancelling the next opening one.
    if (counter > 0) --counter;
  }
  template <class T>
  static void pop(std::vector<T>& stack) {
    if (!stack.empty()) stack.pop_back();
  }

  void tag(std::string_view body) {
    bool closing = !body.empty() && body.front() == '/';
    if (closing) body.remove_prefix(1);
    std::size_t space = body.find(' ');
    std::string_view name = body.substr(0, space);
    std::string_view arg = space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
    if (name.size() != 1) return;
    switch (name[0]) {
      case 'b': closing ? pop(bold_) : void(++bold_); break;
      case 'i':
        if (closing) pop(italic_);
        else if (arg.empty()) ++italic_;  // {i name} is a picture, which labels do not show
        break;
      case 'u': closing ? pop(underline_) : void(++underline_); break;
      case 's': closing ? pop(strike_) : void(++strike_); break;
      case 'f':
        if (closing) pop(fonts_);
        else fonts_.push_back(parseInt(arg, -1));
        break;
      case 'c':
        if (closing) {
          pop(colors_);
        } else if (auto color = parseColor(arg)) {
          colors_.push_back(*color);
        } else {
          // An unreadable colour still pushes an entry, a copy of the current one or opaque black,
          // so that its closing tag does not pop an outer colour.
          colors_.push_back(colors_.empty() ? 0xFF000000u : colors_.back());
        }
        break;
      case 'a':
        if (closing) {
          // Links do not nest: a closing tag ends whichever link is open.
          link_ = -1;
        } else {
          link_ = static_cast<int>(out_.links.size());
          out_.links.emplace_back(arg);
        }
        break;
      case 'n':
        if (!closing) append("\n");
        break;
      case 'p':
        // Opening and closing tags both break the line, but not before the first text: "{p}a{/p}b"
        // gives "a\nb".
        if (!out_.runs.empty()) append("\n");
        break;
      case 'x':
        // {x 20} gives 5 spaces; negative widths give none and wide ones stop at 50.
        if (!closing) append(std::string(static_cast<std::size_t>(std::clamp(parseInt(arg) / 4, 0, 50)), ' '));
        break;
      default:
        break;
    }
  }

  RichText out_;
  std::vector<int> fonts_;
  std::vector<Argb> colors_;
  int bold_ = 0, italic_ = 0, underline_ = 0, strike_ = 0;
  int link_ = -1;
};

}  // namespace

std::string RichText::plainText() const {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

RichText parseMarkup(std::string_view markup) { return MarkupParser().parse(markup); }

RichText plainRun(std::string_view text) {
  RichText rich;
  if (!text.empty()) {
    TextRun run;
    run.text = std::string(text);
    rich.runs.push_back(std::move(run));
  }
  return rich;
}

}  // namespace skinkit

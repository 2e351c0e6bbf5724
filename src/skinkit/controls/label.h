// Text controls: Label (one line, vertically centred), Text (word-wrapped, with links when
// "showhtml" is set) and Button (centred, with normal/hot/pushed/focused/disabled images
// and text colours). Window thread only.
#pragma once

#include "skinkit/contrast.h"
#include "skinkit/control.h"
#include "skinkit/rich_text.h"
#include "skinkit/text_style.h"

namespace skinkit {

class Label : public Control {
 public:
  explicit Label(std::string className = "Label");

  bool isA(std::string_view className) const override;
  bool showHtml() const { return showHtml_; }
  unsigned textStyle() const { return textStyle_; }
  const Rect& textPadding() const { return textPadding_; }
  // The runs the text shows: parsed markup with "showhtml", else the text as it is.
  const RichText& richText() const;
  // The text without markup.
  std::string plainText() const { return richText().plainText(); }

  void setText(std::string text) override;
  void setAttribute(std::string_view name, std::string_view value) override;
  Size estimateSize(Size available) const override;
  void activate(Point at) override;
  // The link of the text under p, or -1.
  int linkAt(Point p) const;
  // Reports link `index` as a click on it would; false when there is no such link.
  bool openLink(int index);

 protected:
  void paintText(PaintContext& ctx) override;
  // The alignment and the box the text is laid out in, both mirrored in a right-to-left window.
  unsigned shownTextStyle() const;
  Rect textBox() const;
  // The colour of the text in the current state.
  virtual Argb currentTextColor() const;
  // What the text is under a high-contrast theme: a button's, or plain.
  virtual TextRole textRole() const { return TextRole::Plain; }

  unsigned textStyle_;
  Rect textPadding_;
  bool showHtml_ = false;
  bool autoCalcWidth_ = false;
  mutable std::optional<RichText> rich_;
};

class Text : public Label {
 public:
  Text();
  bool isA(std::string_view className) const override;
  bool blocksCaptionDrag() const override { return true; }
  bool isInteractive() const override { return showHtml_; }
  // A text with a link is a stop of the keyboard; Enter or Space opens its first link.
  bool takesKeyboardFocus() const override { return showHtml_ && !richText().links.empty(); }
  bool keyPressed(Key key) override;
};

class Button : public Label {
 public:
  explicit Button(std::string className = "Button");

  bool isA(std::string_view className) const override;
  bool blocksCaptionDrag() const override { return true; }
  bool isInteractive() const override { return true; }
  bool takesKeyboardFocus() const override { return true; }
  // Enter and Space press the button.
  bool keyPressed(Key key) override;
  void setAttribute(std::string_view name, std::string_view value) override;
  void activate(Point at) override;

 protected:
  void paintStatusImage(PaintContext& ctx) override;
  Argb currentTextColor() const override;
  TextRole textRole() const override { return TextRole::Button; }

  std::string normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_, foreImage_;
  std::optional<Argb> hotTextColor_, pushedTextColor_, focusedTextColor_;
};

}  // namespace skinkit

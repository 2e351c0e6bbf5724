// Edit (one line of text the user types; the backend puts a native entry over it while it
// has the focus) and RichEdit (multi-line, word-wrapped, read-only text such as a licence,
// scrolled with the wheel). Window thread only.
#pragma once

#include "skinkit/controls/label.h"

namespace skinkit {

class Edit : public Label {
 public:
  Edit();

  bool isA(std::string_view className) const override;
  bool isReadOnly() const { return readOnly_; }
  bool isPassword() const { return password_; }
  int maxChars() const { return maxChars_; }
  // The user's edit: sets the text and notifies "textchanged" when it differs.
  void commitText(std::string text);

  bool blocksCaptionDrag() const override { return true; }
  bool isInteractive() const override { return true; }
  bool takesKeyboardFocus() const override { return !readOnly_; }
  // Opens the display's entry for typing.
  void activate(Point at) override;
  bool keyPressed(Key key) override;
  void setAttribute(std::string_view name, std::string_view value) override;

 protected:
  void paintStatusImage(PaintContext& ctx) override;
  void paintText(PaintContext& ctx) override;

 private:
  bool readOnly_ = false;
  bool password_ = false;
  int maxChars_ = 255;
  std::string normalImage_, hotImage_, focusedImage_, disabledImage_;
};

class RichEdit : public Label {
 public:
  RichEdit();

  bool isA(std::string_view className) const override;
  int scrollPos() const { return scrollPos_; }
  bool blocksCaptionDrag() const override { return true; }
  bool isInteractive() const override { return true; }
  bool wheel(int delta) override;
  void setText(std::string text) override;
  void setAttribute(std::string_view name, std::string_view value) override;

 protected:
  void paintText(PaintContext& ctx) override;

 private:
  int scrollPos_ = 0;
  int contentHeight_ = 0;
};

class ScrollBar : public Control {
 public:
  ScrollBar() : Control("ScrollBar") {}
};

}  // namespace skinkit

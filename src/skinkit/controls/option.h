// Option (a button that stays selected; options of one "group" select each other away) and
// CheckBox (an option without a group that toggles). A click notifies "click" first, then
// the selection changes and "selectchanged" follows. Window thread only.
#pragma once

#include "skinkit/controls/label.h"

namespace skinkit {

class Option : public Button {
 public:
  explicit Option(std::string className = "Option");
  ~Option() override;

  bool isA(std::string_view className) const override;
  const std::string& group() const { return group_; }
  void setGroup(std::string group);
  bool isSelected() const { return selected_; }
  // Selects or clears; in a group, selecting clears the others. Notifies "selectchanged"
  // when the state changes and `notify` is true.
  void setSelected(bool selected, bool notify = true);

  void attach(PaintManager* manager, Container* parent) override;
  void setAttribute(std::string_view name, std::string_view value) override;
  void activate(Point at) override;

 protected:
  void paintStatusImage(PaintContext& ctx) override;
  Argb currentTextColor() const override;
  // Its text is a caption beside the box, not a button face.
  TextRole textRole() const override { return TextRole::Plain; }

 private:
  std::string group_;
  bool selected_ = false;
  std::string selectedImage_, selectedHotImage_, selectedPushedImage_, selectedForeImage_;
  std::optional<Argb> selectedTextColor_;
};

class CheckBox : public Option {
 public:
  CheckBox() : Option("CheckBox") {}
  bool isA(std::string_view className) const override;
};

}  // namespace skinkit

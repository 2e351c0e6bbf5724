/*
 * Selectable buttons are kept exclusive within a named group. The manager holds the members of
 * each group as plain pointers, so an option must register when it gains a manager or a group and
 * leave before it loses either. A click runs the button's own notification and then changes the
 * selection, which clears the other members and repaints. The selected look is drawn from its own
 * pictures, with the button's as the fallback.
 */
#include "skinkit/controls/option.h"

#include "skinkit/paint_manager.h"

namespace skinkit {

Option::Option(std::string className) : Button(std::move(className)) {}

Option::~Option() {
  // The group list would otherwise keep a pointer to a destroyed option, and the next selection in
  // the group would follow it.
  if (manager_ && !group_.empty()) manager_->removeOptionFromGroup(group_, this);
}

bool Option::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Option") || Button::isA(className);
}

void Option::setGroup(std::string group) {
  // Removal needs the old name, so it must come before group_ is overwritten.
  if (manager_ && !group_.empty()) manager_->removeOptionFromGroup(group_, this);
  group_ = std::move(group);
  if (manager_ && !group_.empty()) manager_->addOptionToGroup(group_, this);
}

// In a group only the newly selected option reports the change; the others are cleared
// quietly. Without a group every change is reported.
void Option::setSelected(bool selected, bool notify) {
  if (selected == selected_) return;
  selected_ = selected;
  if (manager_ && !group_.empty() && selected_) {
    // The loop runs over a copy of the member list, so it does not depend on the manager's list
    // staying unchanged. The nested calls clear, and clearing skips this block, so the recursion
    // ends after one level.
    for (Option* other : std::vector<Option*>(manager_->optionGroup(group_))) {
      if (other != this) other->setSelected(false, false);
    }
  }
  invalidate();
  // By now the whole group is settled, so a handler sees exactly the new state.
  if (notify && manager_ && (group_.empty() || selected_)) {
    manager_->sendNotify(Notification{notify::kSelectChanged, this, -1, -1, {}});
  }
}

void Option::attach(PaintManager* manager, Container* parent) {
  // manager_ still names the old manager here; after Button::attach the old group could no longer
  // be reached.
  if (manager_ && manager_ != manager && !group_.empty()) manager_->removeOptionFromGroup(group_, this);
  Button::attach(manager, parent);
  if (manager_ && !group_.empty()) {
    manager_->addOptionToGroup(group_, this);
    // An option selected before it had a manager could not clear its group then, so it does so
    // now, without notifying. If several arrive selected, the last one attached stays selected.
    if (selected_) {
      for (Option* other : manager_->optionGroup(group_)) {
        if (other != this) other->selected_ = false;
      }
    }
  }
}

void Option::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("group")) setGroup(std::string(value));
  else if (is("selected")) setSelected(parseBool(value), false);
  else if (is("selectedimage")) selectedImage_ = value;
  else if (is("selectedhotimage")) selectedHotImage_ = value;
  else if (is("selectedpushedimage")) selectedPushedImage_ = value;
  else if (is("selectedforeimage")) selectedForeImage_ = value;
  else if (is("selectedtextcolor")) selectedTextColor_ = parseColor(value);
  else Button::setAttribute(name, value);
}

// The click is reported before the selection changes, so a handler sees the old state.
void Option::activate(Point at) {
  if (!enabled_) return;
  Button::activate(at);
  // Clicking the option that is already selected in a group sends the click but no selection
  // change, as setSelected returns early.
  if (!group_.empty()) setSelected(true);
  else setSelected(!selected_);
}

void Option::paintStatusImage(PaintContext& ctx) {
  // A disabled option is drawn with the button's pictures even when selected.
  if (!selected_ || !enabled_) {
    Button::paintStatusImage(ctx);
    return;
  }
  const std::string* image = &selectedImage_;
  if (pushed_ && !selectedPushedImage_.empty()) image = &selectedPushedImage_;
  else if (hot_ && !selectedHotImage_.empty()) image = &selectedHotImage_;
  // If the selected picture cannot be drawn, the button's state pictures stand in, and the
  // selected foreground still goes on top. When it is drawn, the button's own foreground is left
  // out.
  if (!drawImage(ctx, *image)) Button::paintStatusImage(ctx);
  drawImage(ctx, selectedForeImage_);
}

Argb Option::currentTextColor() const {
  if (selected_ && enabled_ && selectedTextColor_) return *selectedTextColor_;
  return Button::currentTextColor();
}

bool CheckBox::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "CheckBox") || Option::isA(className);
}

}  // namespace skinkit

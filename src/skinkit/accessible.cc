/*
 * Describes skin controls to assistive technology: role, name, states, action, value and children.
 * The role is worked out first, from the control's dynamic type and a few properties, and names,
 * actions and child lists build on it. Controls with the role None are left out of the child list
 * and their own children take their place. A page without a tool tip takes the name of its first
 * named child, so accessibleName can recurse down the tree through accessibleChildren. Nothing is
 * stored between calls.
 */
#include "skinkit/accessible.h"

#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/edit.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"

namespace skinkit {

namespace {

std::string ownText(const Control& control) {
  if (auto* label = dynamic_cast<const Label*>(&control)) return label->plainText();
  return control.text();
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text must leave here, since the length below needs a first and a last visible character.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A page is recognised by its parent, not by a type of its own.
bool isPage(const Control& control) { return dynamic_cast<const TabLayout*>(control.parent()) != nullptr; }

// The label a control without words of its own sits beside: the next sibling for a check
// box (its words are to its right), else the one before.
std::string siblingText(const Control& control) {
  const Container* parent = control.parent();
  if (!parent) return {};
  const int at = parent->indexOf(&control);
  // The preferred side is tried first and the other is the fallback: a check box at index 2 tries
  // 3, then 1, while other controls try 1, then 3. Hidden or blank neighbours are passed over, and
  // the search goes no further than these two.
  const int first = dynamic_cast<const CheckBox*>(&control) ? 1 : -1;
  for (int step : {first, -first}) {
    const Control* sibling = parent->childAt(at + step);
    if (sibling && sibling->isVisible()) {
      if (std::string text = trimmed(ownText(*sibling)); !text.empty()) return text;
    }
  }
  return {};
}

std::string firstNamed(Control& control) {
  for (Control* child : accessibleChildren(control)) {
    std::string name = accessibleName(*child);
    // Only the first line is kept, so a label of several lines still gives a page a short name.
    if (!name.empty()) return name.substr(0, name.find('\n'));
  }
  return {};
}

}  // namespace

// The first matching test wins, so the order matters: a control that fits several tests gets the
// earliest role, and moving a test can change roles.
AccessibleRole accessibleRole(const Control& control) {
  if (dynamic_cast<const Combo*>(&control)) return AccessibleRole::ComboBox;
  if (dynamic_cast<const Edit*>(&control) || dynamic_cast<const RichEdit*>(&control)) return AccessibleRole::Text;
  if (dynamic_cast<const Progress*>(&control)) return AccessibleRole::ProgressBar;
  if (auto* option = dynamic_cast<const Option*>(&control)) {
    // An option outside any group is switched on its own, hence a check box; a grouped one is a
    // choice among several.
    return option->group().empty() ? AccessibleRole::CheckBox : AccessibleRole::RadioButton;
  }
  if (dynamic_cast<const Button*>(&control)) return AccessibleRole::PushButton;
  if (auto* text = dynamic_cast<const Text*>(&control); text && text->takesKeyboardFocus()) return AccessibleRole::Link;
  if (auto* label = dynamic_cast<const Label*>(&control)) {
    // A blank label has nothing to read out, and the role None keeps it out of the child list.
    return trimmed(label->plainText()).empty() ? AccessibleRole::None : AccessibleRole::Label;
  }
  if (isPage(control)) return AccessibleRole::Page;
  if (!control.toolTip().empty()) return AccessibleRole::Picture;
  return AccessibleRole::None;
}

std::string accessibleName(const Control& control) {
  const AccessibleRole role = accessibleRole(control);
  if (role == AccessibleRole::Page) {
    if (!control.toolTip().empty()) return control.toolTip();
    // The cast is needed because accessibleChildren takes a non-const control, as it hands out
    // mutable pointers.
    return firstNamed(const_cast<Control&>(control));
  }
  // A read-only text (a licence) is named by its first line, its heading.
  if (dynamic_cast<const RichEdit*>(&control)) {
    const std::string text = trimmed(ownText(control));
    return text.substr(0, text.find('\n'));
  }
  if (std::string text = trimmed(ownText(control)); !text.empty() && role != AccessibleRole::ComboBox &&
                                                     role != AccessibleRole::Text) {
    return text;
  }
  if (!control.toolTip().empty()) return control.toolTip();
  // A list and a box to type in are named by their label; their value is what they hold.
  return siblingText(control);
}

AccessibleStates accessibleStates(const Control& control) {
  AccessibleStates states;
  states.focusable = control.takesKeyboardFocus();
  states.focused = control.isFocused();
  if (auto* option = dynamic_cast<const Option*>(&control)) {
    states.checkable = true;
    states.checked = option->isSelected();
  }
  states.enabled = control.isEnabled();
  states.visible = control.isVisible();
  // The topmost ancestor's rectangle stands for the window in the overlap test below.
  const Control* root = &control;
  while (root->parent()) root = root->parent();
  // Any part in the window: a fold-out panel below a collapsed window is not, a long text in a
  // scrolled box is (its middle may lie far below).
  states.showing = control.isShownInTree() && !control.pos().intersect(root->pos()).empty();
  if (auto* edit = dynamic_cast<const Edit*>(&control)) states.editable = !edit->isReadOnly();
  return states;
}

// The empty string means that the control offers no action.
std::string accessibleAction(const Control& control) {
  switch (accessibleRole(control)) {
    case AccessibleRole::PushButton:
    case AccessibleRole::CheckBox:
    case AccessibleRole::RadioButton: return "click";
    case AccessibleRole::Link: return "jump";
    case AccessibleRole::ComboBox: return "press";
    case AccessibleRole::Text: return control.takesKeyboardFocus() ? "activate" : "";
    default: return "";
  }
}

std::string accessibleValueText(const Control& control) {
  if (auto* progress = dynamic_cast<const Progress*>(&control)) {
    const int span = progress->maxValue() - progress->minValue();
    // Multiplying before dividing keeps the integer result useful: value 100 in a range of 50 to
    // 250 gives 50 * 100 / 200 = 25. An empty or reversed range gives 0.
    const int percent = span > 0 ? (progress->value() - progress->minValue()) * 100 / span : 0;
    return std::to_string(percent) + "%";
  }
  if (auto* combo = dynamic_cast<const Combo*>(&control)) return trimmed(combo->selectedText());
  if (dynamic_cast<const Edit*>(&control)) return control.text();
  if (auto* text = dynamic_cast<const RichEdit*>(&control)) return text->plainText();  // what a reader reads out
  return {};
}

std::vector<Control*> accessibleChildren(Control& parent) {
  std::vector<Control*> children;
  auto* container = dynamic_cast<Container*>(&parent);
  if (!container || dynamic_cast<Combo*>(&parent)) return children;  // a list's items are its own
  for (int i = 0; i < container->count(); ++i) {
    Control* child = container->childAt(i);
    // A hidden child drops its whole subtree, even parts that are marked visible themselves.
    if (!child->isVisible()) continue;
    if (accessibleRole(*child) != AccessibleRole::None) {
      children.push_back(child);
    } else {
      // The descendants are spliced in at this position, which keeps the tree's order: a plain
      // layout holding a label and a button contributes those two.
      std::vector<Control*> inner = accessibleChildren(*child);
      children.insert(children.end(), inner.begin(), inner.end());
    }
  }
  return children;
}

const char* accessibleRoleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::None: return "none";
    case AccessibleRole::PushButton: return "push button";
    case AccessibleRole::CheckBox: return "check box";
    case AccessibleRole::RadioButton: return "radio button";
    case AccessibleRole::Link: return "link";
    case AccessibleRole::Text: return "text";
    case AccessibleRole::ComboBox: return "combo box";
    case AccessibleRole::ProgressBar: return "progress bar";
    case AccessibleRole::Label: return "label";
    case AccessibleRole::Picture: return "image";
    case AccessibleRole::Page: return "page";
  }
  // Reached only by a value outside the enumeration; without a default case, compilers can warn
  // when a new role has no name here.
  return "none";
}

}  // namespace skinkit

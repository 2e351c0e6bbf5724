// How the controls of a window show themselves to assistive technology: which controls are
// exposed (layout containers are not: their children take their place), and each one's
// role, name, states, action and value. The display's accessibility layer reads this after
// every paint; window thread only.
#pragma once

#include <string>
#include <vector>

#include "skinkit/control.h"

namespace skinkit {

enum class AccessibleRole { None, PushButton, CheckBox, RadioButton, Link, Text, ComboBox, ProgressBar, Label, Picture, Page };

struct AccessibleStates {
  bool focusable = false;
  bool focused = false;
  bool checkable = false;
  bool checked = false;
  bool enabled = false;
  bool visible = false;
  bool showing = false;
  bool editable = false;
  bool operator==(const AccessibleStates&) const = default;
};

// None: the control is not exposed (a layout container, an empty label, a picture the skin
// gives no name).
AccessibleRole accessibleRole(const Control& control);
// Its text without markup, else its tooltip; a check box, progress bar or list without
// either is named by the text beside it, a page by the first line of its first named control.
std::string accessibleName(const Control& control);
AccessibleStates accessibleStates(const Control& control);
// What a user may ask of the control ("click", "jump", "press"); empty when nothing.
std::string accessibleAction(const Control& control);
// What the control holds, as text: a progress bar's percent ("42%"), a list's chosen entry, a
// text box's text; empty for the rest.
std::string accessibleValueText(const Control& control);
// The exposed controls right under `parent`, in the layout's order; hidden ones are left out.
std::vector<Control*> accessibleChildren(Control& parent);
// For tests and logs: "push button", "check box", ...
const char* accessibleRoleName(AccessibleRole role);

}  // namespace skinkit

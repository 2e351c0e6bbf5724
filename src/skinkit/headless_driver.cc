/*
 * Turns named user actions into mouse events on a window's input path. Controls are looked up by
 * name on each call and must be shown; a click then goes through clickAt(). Combo choices and
 * typing first click the control and then answer the drop-down or text entry which that click
 * opened in the headless backend.
 */
#include "skinkit/headless_driver.h"

#include "skinkit/backend/headless_backend.h"
#include "skinkit/controls/label.h"

namespace skinkit {

bool HeadlessDriver::click(std::string_view name) {
  Control* control = window_.findControl(name);
  if (!control || !control->isShownInTree() || control->pos().empty()) return false;
  return clickAt(control->pos().center());
}

bool HeadlessDriver::clickAt(Point p) {
  // The move comes first, as with a real mouse, so the pointer is already at p when the button
  // goes down.
  window_.input().onMouseMove(p);
  window_.input().onMouseDown(p);
  window_.input().onMouseUp(p);
  return true;
}

bool HeadlessDriver::hover(std::string_view name) {
  Control* control = window_.findControl(name);
  if (!control || !control->isShownInTree()) return false;
  window_.input().onMouseMove(control->pos().center());
  return true;
}

bool HeadlessDriver::clickLink(std::string_view name, int index) {
  auto* label = dynamic_cast<Label*>(window_.findControl(name));
  if (!label || !label->isShownInTree()) return false;
  const Rect& r = label->pos();
  // Probes every second pixel, row by row from the top left, and clicks the first point that hits
  // the link. A box at 10, 20 is tried at 10, 20, then 12, 20.
  for (int y = r.top; y < r.bottom; y += 2) {
    for (int x = r.left; x < r.right; x += 2) {
      if (label->linkAt({x, y}) == index) return clickAt({x, y});
    }
  }
  return false;
}

bool HeadlessDriver::chooseItem(std::string_view comboName, int index) {
  auto* backend = dynamic_cast<HeadlessBackend*>(window_.backend());
  // The order matters: the drop-down can only be checked after the click. False may therefore also
  // mean that the click was sent but opened nothing.
  if (!backend || !click(comboName) || !backend->hasDropDown()) return false;
  backend->chooseDropDownItem(index);
  return true;
}

bool HeadlessDriver::typeText(std::string_view editName, const std::string& text) {
  auto* backend = dynamic_cast<HeadlessBackend*>(window_.backend());
  if (!backend || !click(editName) || !backend->hasTextEntry()) return false;
  backend->finishTextEntry(text);
  return true;
}

void HeadlessDriver::settle() { window_.application().loop().runPending(); }

}  // namespace skinkit

/*
 * A bar shows a number as the uncovered part of one picture. The value is limited to the range
 * when it is set, and painting turns its share of the range into a clip rectangle that grows from
 * the left, from the right when mirrored, or from the bottom.
 */
#include "skinkit/controls/progress.h"

#include <algorithm>

#include "skinkit/paint_manager.h"

namespace skinkit {

Progress::Progress() : Label("Progress") { textStyle_ = kSingleLine | kAlignCenter | kAlignVCenter; }

bool Progress::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Progress") || Label::isA(className);
}

void Progress::setValue(int value) {
  // std::clamp needs a lower bound no greater than the upper, so a maximum below the minimum is
  // treated as equal to it.
  value = std::clamp(value, min_, std::max(min_, max_));
  if (value == value_) return;
  value_ = value;
  invalidate();
}

void Progress::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  // "value" is limited by the range known at that moment, so "min" and "max" must come first: 150
  // given before a maximum of 200 is cut to the default 100.
  if (is("hor")) horizontal_ = parseBool(value);
  else if (is("min")) min_ = parseInt(value);
  else if (is("max")) max_ = parseInt(value, 100);
  else if (is("value")) value_ = std::clamp(parseInt(value), min_, std::max(min_, max_));
  else if (is("fgimage") || is("foreimage")) foreImage_ = value;
  else Label::setAttribute(name, value);
}

// The foreground image covers the whole bar and is clipped to the part done.
void Progress::paintStatusImage(PaintContext& ctx) {
  // An empty or reversed range draws nothing, which also keeps the division below from having a
  // zero divisor.
  if (foreImage_.empty() || max_ <= min_) return;
  const double done = static_cast<double>(value_ - min_) / (max_ - min_);
  Rect part = pos_;
  // Adding 0.5 rounds to the nearest whole unit: 30 of 0..100 on a bar 205 wide is 61.5, which
  // fills 62.
  const int filled = static_cast<int>(pos_.width() * done + 0.5);
  if (horizontal_ && manager_ && manager_->mirrored()) part.left = pos_.right - filled;
  else if (horizontal_) part.right = pos_.left + filled;
  else part.top = pos_.bottom - static_cast<int>(pos_.height() * done + 0.5);
  if (part.empty()) return;
  CanvasState state(ctx.canvas);
  ctx.canvas.clip(part);
  drawImage(ctx, foreImage_);
}

}  // namespace skinkit

// Progress bar: a value between "min" and "max" shown by the foreground image ("fgimage")
// clipped to the done part, horizontally ("hor", default) or vertically. Window thread.
#pragma once

#include "skinkit/controls/label.h"

namespace skinkit {

class Progress : public Label {
 public:
  Progress();

  bool isA(std::string_view className) const override;
  int minValue() const { return min_; }
  int maxValue() const { return max_; }
  int value() const { return value_; }
  // Clamped to min..max.
  void setValue(int value);
  void setAttribute(std::string_view name, std::string_view value) override;

 protected:
  void paintStatusImage(PaintContext& ctx) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
  std::string foreImage_;
};

}  // namespace skinkit

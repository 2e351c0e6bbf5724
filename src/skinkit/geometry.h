// Points, sizes and rectangles in window pixels, as the layouts write them ("x,y,x2,y2").
// Plain values; any thread.
#pragma once

#include <algorithm>

namespace skinkit {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

// Right and bottom are exclusive, as in the layouts' "pos".
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Point center() const { return {left + width() / 2, top + height() / 2}; }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // Shrinks by an inset or padding given as four edges.
  Rect deflate(const Rect& edges) const {
    return {left + edges.left, top + edges.top, right - edges.right, bottom - edges.bottom};
  }
  Rect intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.empty()) return {};
    return r;
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace skinkit

/*
 * Draws a picture into a control's area as its placement says. An empty source means the whole
 * picture and an empty dest the whole control; both are clipped before use. Without corners one
 * drawPicture() call does it, otherwise nine calls do.
 */
#include "skinkit/image_painter.h"

namespace skinkit {

void paintImage(Canvas& canvas, const Bitmap& picture, const ImageSpec& placement, Rect control) {
  if (picture.empty()) return;
  Rect source = placement.source.empty() ? Rect{0, 0, picture.width(), picture.height()} : placement.source;
  source = source.intersect({0, 0, picture.width(), picture.height()});
  // dest is relative to the control, so it is moved to window coordinates before clipping.
  Rect dest = placement.dest.empty() ? control : placement.dest.offset(control.left, control.top).intersect(control);
  if (source.empty() || dest.empty()) return;
  const Rect& c = placement.corner;
  if (c == Rect{}) {
    canvas.drawPicture(picture, source, dest, placement.xtiled || placement.ytiled, placement.fade);
    return;
  }
  // Nine parts: corners keep their size, edges stretch one way, the middle both.
  const int sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
  // With a source 30 high, corners of 10 and a target 100 high, the source cuts are 0, 10, 20, 30
  // and the target cuts 0, 10, 90, 100, so the middle grows from 10 to 80.
  const int sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
  const int dx[4] = {dest.left, dest.left + c.left, dest.right - c.right, dest.right};
  const int dy[4] = {dest.top, dest.top + c.top, dest.bottom - c.bottom, dest.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      canvas.drawPicture(picture, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                         {dx[col], dy[row], dx[col + 1], dy[row + 1]}, placement.xtiled || placement.ytiled, placement.fade);
    }
  }
}

}  // namespace skinkit


// Draws a picture into a control's rectangle as an image attribute asks: a source part,
// a destination inside the control, nine-grid corners that keep their size, tiling and
// fade. Window thread.
#pragma once

#include "skinkit/bitmap.h"
#include "skinkit/canvas.h"
#include "skinkit/image_spec.h"

namespace skinkit {

void paintImage(Canvas& canvas, const Bitmap& picture, const ImageSpec& placement, Rect control);

}  // namespace skinkit


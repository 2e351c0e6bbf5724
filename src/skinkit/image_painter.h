// Draws a picture into a control's rectangle as an image attribute asks: a source part,
// a destination inside the control, nine-grid corners that keep their size, tiling and
// fade. Window thread.
#pragma once

#include <cairo.h>

#include "skinkit/bitmap.h"
#include "skinkit/image_spec.h"

namespace skinkit {

void paintImage(cairo_t* cr, const Bitmap& picture, const ImageSpec& placement, Rect control);

}  // namespace skinkit

namespace skinkit {

// Sets an ARGB colour as the Cairo source.
void setSourceColor(cairo_t* cr, Argb color);

}  // namespace skinkit

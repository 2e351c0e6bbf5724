// An image attribute of a layout: a bare path ("skin\bg.png") or the keyed form
// "file='skin\bg.png' source='0,0,10,10' dest='2,2,12,12' corner='4,4,4,4' mask='#FFFF00FF'
// fade='128' xtiled='true'". Pure value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "skinkit/attribute_text.h"
#include "skinkit/geometry.h"

namespace skinkit {

struct ImageSpec {
  std::string file;        // archive path or registered name
  Rect source;             // part of the picture; empty: all of it
  Rect dest;               // place inside the control; empty: the whole control
  Rect corner;             // nine-grid edges kept unscaled
  std::optional<Argb> mask;
  int fade = 255;
  bool xtiled = false;
  bool ytiled = false;

  bool empty() const { return file.empty(); }
};

ImageSpec parseImageSpec(std::string_view text);

}  // namespace skinkit

// The pixels behind a Bitmap on Windows: premultiplied ARGB in native-endian 32-bit words
// (GDI+'s PixelFormat32bppPARGB), shared by the copies of a Bitmap.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "skinkit/bitmap.h"

namespace skinkit {

struct NativeBitmap {
  std::atomic<int> refs{1};
  int pixelWidth = 0;
  int pixelHeight = 0;
  double scale = 1;
  std::vector<std::uint32_t> pixels;

  int stride() const { return pixelWidth * 4; }
};

}  // namespace skinkit

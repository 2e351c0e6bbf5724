// Writes a canvas as an uncompressed 24-bit BMP (bottom-up rows padded to four bytes), the
// format of the skin's scroll bar picture. Alpha is dropped: the painter fills the
// background the picture will sit on.
#pragma once

#include <filesystem>

#include "canvas.h"

namespace skinart {

bool writeBmp(const Canvas& canvas, const std::filesystem::path& path);

}  // namespace skinart

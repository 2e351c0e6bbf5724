// The skin's pictures are the largest part of both installers: Cairo writes PNG at zlib's
// default level, so each picture's image data is deflated again at the best level, into one
// IDAT chunk. Pixels, filters and every other chunk stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skinart {

// The same PNG, its image data deflated at the best level; absent when it is not a PNG whose
// chunks can be read.
std::optional<std::string> deflatedAtBest(std::string_view png);

}  // namespace skinart

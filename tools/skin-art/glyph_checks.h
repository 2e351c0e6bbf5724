// Characters of a skin text that no installed font draws (shown as empty boxes), as Pango and
// fontconfig see them on Linux. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace skinreview {

// How many characters of `text` (markup removed) Pango draws with no glyph in `family`, with
// the fallbacks fontconfig offers.
int unknownGlyphs(std::string_view text, const std::string& family, int pixelSize, bool bold);

}  // namespace skinreview

// Parsing of the attribute values of the layouts: colours ("#FFRRGGBB", "0xFF..."),
// "a,b,c,d" rectangles, "cx,cy" sizes, booleans and attribute lists (name="value" ...).
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skinkit/geometry.h"

namespace skinkit {

// ARGB as the skins write it; a six-digit colour is opaque.
using Argb = std::uint32_t;

std::optional<Argb> parseColor(std::string_view text);
// Missing numbers count as 0, so "0,0,0,310" and "4,4" both parse.
Rect parseRect(std::string_view text);
Size parseSize(std::string_view text);
bool parseBool(std::string_view text);
int parseInt(std::string_view text, int fallback = 0);
// name="value" pairs of a Default element's value or a control's attribute list; a pair
// whose quote is not closed ends the list.
std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string toLower(std::string_view text);

}  // namespace skinkit

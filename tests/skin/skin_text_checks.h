// Checks shared by the skin text tests: UTF-8 validity, the printf conversions of a format
// text and the balance of the skin's rich-text markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skintext {

bool isValidUtf8(std::string_view bytes);

// The conversion letters of a printf format text in order ("%0.f%%" gives "f"); nullopt when
// a '%' does not start a complete conversion or uses '*' or the long-double modifier.
std::optional<std::string> printfConversions(std::string_view format);

// Empty when the markup is sound, else what is wrong: an unknown tag, a "{" without "}",
// a bad argument, a closing tag that crosses an open one, or a tag left open. A closing tag
// with nothing of its kind open is allowed: the renderer drops it.
std::string markupProblem(std::string_view text);

// True when the text holds a curly quote (‘ ’ “ ”). The skin's text font, "Microsoft YaHei",
// is drawn by a CJK face, which sets these full width: fine in Chinese, Japanese and Korean,
// a wide gap in any other script.
bool hasCurlyQuote(std::string_view text);

}  // namespace skintext

/*
 * Checks texts by scanning their bytes directly, with no state kept between calls. The UTF-8 and
 * printf checks each walk the text once and stop at the first fault. The markup check keeps a
 * stack of open tags and leaves the form of each tag's argument to the small helpers in the
 * unnamed namespace. The quote search compares encoded bytes, so its answer means something only
 * for UTF-8 text.
 */
#include "skin_text_checks.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace skintext {
namespace {

// Empty text is not a number, which is what rejects "{f}". The cast matters because isdigit is
// undefined for negative values, and UTF-8 bytes are negative where char is signed.
bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Either '#' with six hex digits or '#' with eight. The size test comes first, so front() always
// has a character to read.
bool isColour(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text.front() != '#') return false;
  for (char c : text.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Tags that open a span closed by {/x}, and what their argument must look like.
bool isSpanTag(char tag) { return std::string_view("fcbiusa").find(tag) != std::string_view::npos; }

// Returns the end of a sentence that markupProblem puts after the tag, as in "{c red} needs a
// colour #AARRGGBB".
std::string checkArgument(char tag, std::string_view arg) {
  switch (tag) {
    case 'f':
    case 'x':
      return isDigits(arg) ? "" : "needs a number";
    case 'c':
      return isColour(arg) ? "" : "needs a colour #AARRGGBB";
    case 'a':
      return "";  // the url is optional
    default:
      return arg.empty() ? "" : "takes no argument";
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // Must come before the continuation bytes are read. In "caf\xE9" the lead at 3 announces three
    // bytes, and 3 + 3 is more than 4.
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length and rejects overlong forms: C0 AF decodes to 0x2F,
    // below the 0x80 that two bytes must reach. ED A0 80 decodes to 0xD800, a surrogate.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> printfConversions(std::string_view format) {
  std::string conversions;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    // "%%" is a literal percent sign. The index already stands on its second character, so the
    // loop moves on past both.
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    }
    // 'l' changes nothing for a double or a narrow string; every other modifier would.
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size()) return std::nullopt;
    char letter = format[i];
    // Also turns away '*' and 'L', which no step above consumes. In "50% done" the space is taken
    // as a flag and the result is "d".
    if (std::string_view("diouxXeEfFgGaAcsp").find(letter) == std::string_view::npos) return std::nullopt;
    conversions += letter;
  }
  return conversions;
}

std::string markupProblem(std::string_view text) {
  std::vector<char> open;
  std::size_t at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) return "a \"{\" without \"}\"";
    std::string_view body = text.substr(at + 1, close - at - 1);
    std::string tagText = "{" + std::string(body) + "}";
    // Moved on before any check, so each continue below resumes after this tag.
    at = close + 1;
    bool closing = !body.empty() && body.front() == '/';
    if (closing) body.remove_prefix(1);
    std::size_t space = body.find(' ');
    std::string_view name = body.substr(0, space);
    std::string_view arg = space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    if (name.size() != 1 || std::string_view("fcbiusanpx").find(name[0]) == std::string_view::npos)
      return "unknown tag " + tagText;
    char tag = name[0];
    if (closing) {
      if (!isSpanTag(tag) || !arg.empty()) return "unknown closing tag " + tagText;
      bool kindOpen = false;
      for (char o : open) kindOpen = kindOpen || o == tag;
      // Passes over a closing tag that has nothing to close. It also guarantees that the stack is
      // not empty when back() is called next.
      if (!kindOpen) continue;
      // In "{f 1}{b}x{/f}{/b}" the stack ends with b when {/f} arrives, so the spans cross.
      if (open.back() != tag) return tagText + " crosses the open {" + std::string(1, open.back()) + "}";
      open.pop_back();
      continue;
    }
    if (std::string problem = checkArgument(tag, arg); !problem.empty()) return tagText + " " + problem;
    if (isSpanTag(tag)) open.push_back(tag);
  }
  if (!open.empty()) return "{" + std::string(1, open.back()) + "} is never closed";
  return "";
}

bool hasCurlyQuote(std::string_view text) {
  // Each quote is three bytes in UTF-8. No character's encoding can begin inside another's, so a
  // plain byte search finds only real quotes.
  for (std::string_view quote : {"\u2018", "\u2019", "\u201C", "\u201D"}) {
    if (text.find(quote) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace skintext

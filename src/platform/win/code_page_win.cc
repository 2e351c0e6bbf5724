#include "platform/code_page.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";

// Whether the text ends in the lead byte of a two-byte character whose second byte is missing.
bool endsCutShort(std::string_view text, unsigned codePage) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[pos]))) ++pos;
    else if (pos + 1 == text.size()) return true;
    else pos += 2;
  }
  return false;
}

}  // namespace

std::optional<std::string> codePageToUtf8(std::string_view text, unsigned codePage) {
  if (!IsValidCodePage(codePage)) return std::nullopt;
  // The system puts its own replacement in place of each sequence it cannot map; only a
  // character cut short at the end is left to us, as the system would drop or guess it.
  const bool cutShort = endsCutShort(text, codePage);
  if (cutShort) text.remove_suffix(1);
  std::string utf8;
  if (!text.empty()) {
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wideText(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wideText.data(), size);
    utf8 = win::utf8(wideText);
  }
  if (cutShort) utf8 += kReplacementUtf8;
  return utf8;
}

}  // namespace platform

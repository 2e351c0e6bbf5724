/*
 * Runs the text through iconv in pieces of up to 256 output bytes, replacing what cannot be
 * decoded and carrying on after it.
 */
#include <errno.h>
#include <iconv.h>

#include "platform/code_page.h"

namespace platform {
namespace {

constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";

class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::string toUtf8(std::string_view text) {
    std::string result;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t done = iconv(handle_, &in, &inLeft, &out, &outLeft);
      // Saved at once, since the append below may change errno.
      const int error = errno;
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      // A full buffer (E2BIG) is no error: iconv has already moved in and inLeft past what it
      // converted, so the next round continues there.
      if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      result += kReplacementUtf8;
      if (error == EINVAL) break;  // cut short at the end
      // iconv stops at the start of the bad sequence; without this step the loop would never
      // advance.
      ++in;
      --inLeft;
      // Puts the converter back in its initial state before the next byte.
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::optional<std::string> codePageToUtf8(std::string_view text, unsigned codePage) {
  Converter converter("CP" + std::to_string(codePage));
  if (!converter.ok()) return std::nullopt;
  return converter.toUtf8(text);
}

}  // namespace platform

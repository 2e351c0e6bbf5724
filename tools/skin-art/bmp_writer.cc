/*
 * Builds the whole bitmap in memory, headers first and then the rows from the bottom up, and
 * writes it to the file in one call. The sizes in the headers are computed before any pixel is
 * read, so the row loop must emit exactly rowBytes for each row.
 */
#include "bmp_writer.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace skinart {
namespace {

// Low byte first, as BMP fields are little-endian whatever the host's byte order; put32 builds on
// the same order.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool writeBmp(const Canvas& canvas, const std::filesystem::path& path) {
  const int w = canvas.width(), h = canvas.height();
  // Rounds up to a multiple of four: a width of 5 gives 15 bytes, and (15 + 3) & ~3 is 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(h);
  constexpr std::uint32_t kHeaders = 14 + 40;

  std::string out;
  out.reserve(kHeaders + imageBytes);
  out += "BM";
  put32(out, kHeaders + imageBytes);
  put32(out, 0);
  put32(out, kHeaders);
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, static_cast<std::uint32_t>(w));
  put32(out, static_cast<std::uint32_t>(h));  // positive: bottom-up
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);  // BI_RGB
  put32(out, imageBytes);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < w; ++x, written += 3) {
      const std::uint32_t p = canvas.pixel(x, y);
      // The pixel is ARGB, so taking the low byte first gives blue, green, red, the order BMP
      // stores.
      out += static_cast<char>(p & 0xFF);
      out += static_cast<char>((p >> 8) & 0xFF);
      out += static_cast<char>((p >> 16) & 0xFF);
    }
    for (; written < rowBytes; ++written) out += '\0';
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace skinart

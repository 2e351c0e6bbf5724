/*
 * Rewrites a PNG by walking its chunks in order: IDAT data is collected, and the first other chunk
 * after it triggers inflating, packing again and writing it as one chunk. Other chunks are copied
 * through in their places. Any failure gives up the whole result, so a caller never receives a
 * partial file.
 */
#include "png_deflate.h"

#include <zlib.h>

#include <cstdint>

namespace skinart {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t read32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}

void append32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

// The CRC covers the type and the data but not the length, so its start is noted after the length
// is written.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  append32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type);
  out.append(data);
  const auto* crcFrom = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  append32(out, static_cast<std::uint32_t>(crc32(0L, crcFrom, static_cast<uInt>(out.size() - typeAt))));
}

std::optional<std::string> inflated(std::string_view data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::string out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int result = Z_OK;
  // Each round drains up to 64 KB. Input that stops early ends the loop too: inflate then reports
  // Z_BUF_ERROR, and the missing Z_STREAM_END gives no result.
  while (result == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> deflatedAtBest(std::string_view png) {
  if (png.substr(0, kSignature.size()) != kSignature) return std::nullopt;
  std::string imageData;
  std::string out(kSignature);
  bool written = false;
  for (std::size_t at = kSignature.size(); at < png.size();) {
    // A chunk takes 12 bytes besides its data: 4 each for length, type and CRC. This test must
    // come first, since the next one subtracts 12 from an unsigned size.
    if (png.size() - at < 12) return std::nullopt;
    const std::uint32_t length = read32(png, at);
    if (png.size() - at - 12 < length) return std::nullopt;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    if (type == "IDAT") {
      imageData.append(data);
    } else {
      // IDAT chunks are pieces of a single zlib stream, so they can be inflated only once joined.
      if (!imageData.empty() && !written) {
        // The image data ends where the next chunk begins: one chunk, deflated again.
        const auto raw = inflated(imageData);
        if (!raw) return std::nullopt;
        uLongf size = compressBound(static_cast<uLong>(raw->size()));
        std::string packed(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw->data()),
                      static_cast<uLong>(raw->size()), Z_BEST_COMPRESSION) != Z_OK) {
          return std::nullopt;
        }
        packed.resize(size);
        // Keeps the joined original stream when packing again doesn't make it smaller.
        appendChunk(out, "IDAT", packed.size() < imageData.size() ? std::string_view(packed) : imageData);
        written = true;
      }
      appendChunk(out, type, data);
    }
    at += 12 + length;
  }
  // Image data is written only when another chunk follows, normally IEND; without that there is no
  // complete picture to return.
  if (!written) return std::nullopt;
  return out;
}

}  // namespace skinart

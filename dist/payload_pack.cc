/*
 * Builds a distributable in memory and takes one apart again. Writing joins the files into one
 * stream, compresses it as a single frame and puts it between the launcher and a fixed-size
 * trailer. Reading starts from that trailer, checks that its offsets fit the file, decompresses
 * the frame and walks the entries from the last to the first, because each entry's lengths stand
 * behind its data.
 */
#include "dist/payload_pack.h"

#include <zstd.h>

#include <cstring>
#include <memory>

#include "dist/payload_format.h"

namespace dist {

namespace {

// The copy lets a value be read at an offset that is not aligned for T. The caller must have
// checked that the whole value lies inside bytes.
template <typename T>
T readAt(std::string_view bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Checks the length and the magic alone; whether the offsets make sense is left to
// readDistributable.
std::optional<Trailer> trailerOf(std::string_view file) {
  if (file.size() < sizeof(Trailer)) return std::nullopt;
  const auto trailer = readAt<Trailer>(file, file.size() - sizeof(Trailer));
  if (std::memcmp(trailer.magic, kTrailerMagic, sizeof trailer.magic) != 0) return std::nullopt;
  return trailer;
}

}  // namespace

bool looksLikeDistributable(std::string_view file) { return trailerOf(file).has_value(); }

std::optional<std::string> writeDistributable(const Distributable& distributable, std::string* why) {
  std::string unpacked;
  for (const PackedFile& file : distributable.files) {
    const EntryFooter footer{static_cast<std::uint32_t>(file.path.size()), file.mode & 07777u, file.bytes.size()};
    // The footer goes last so that a reader can step backwards. A 10-byte file packed as "a/b"
    // takes 10 + 3 + 16 = 29 bytes, with its footer at offset 13.
    unpacked += file.bytes;
    unpacked += file.path;
    unpacked.append(reinterpret_cast<const char*>(&footer), sizeof footer);
  }
  // The frame carries a checksum of its content, which the launcher's decoder checks: a file
  // damaged on its way fails to start instead of running altered bytes.
  std::string frame(ZSTD_compressBound(unpacked.size()), '\0');
  const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 19);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
  const std::size_t packed = ZSTD_compress2(context.get(), frame.data(), frame.size(), unpacked.data(), unpacked.size());
  if (ZSTD_isError(packed)) {
    if (why) *why = std::string("compression failed: ") + ZSTD_getErrorName(packed);
    return std::nullopt;
  }
  // The buffer was sized for the worst case; it is cut to the real length before the trailer
  // records it.
  frame.resize(packed);
  Trailer trailer{distributable.launcher.size(), frame.size(), unpacked.size(), {}};
  std::memcpy(trailer.magic, kTrailerMagic, sizeof trailer.magic);
  std::string out = distributable.launcher;
  out += frame;
  out.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
  return out;
}

std::optional<Distributable> readDistributable(std::string_view file, std::string* why) {
  auto refuse = [why](const char* reason) -> std::optional<Distributable> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const auto trailer = trailerOf(file);
  if (!trailer) return refuse("no distributable trailer at the end");
  const std::uint64_t payloadEnd = file.size() - sizeof(Trailer);
  // The offset is tested first so that the subtraction cannot wrap. The frame must fill the gap
  // exactly: in a 1000-byte file payloadEnd is 968, so offset 600 requires a size of 368.
  if (trailer->payloadOffset > payloadEnd || trailer->payloadSize != payloadEnd - trailer->payloadOffset) {
    return refuse("the trailer does not describe the file");
  }
  const std::string_view frame = file.substr(trailer->payloadOffset, trailer->payloadSize);
  if (ZSTD_getFrameContentSize(frame.data(), frame.size()) != trailer->unpackedSize) {
    return refuse("the payload's length is not the trailer's");
  }
  std::string unpacked(trailer->unpackedSize, '\0');
  const std::size_t size = ZSTD_decompress(unpacked.data(), unpacked.size(), frame.data(), frame.size());
  if (ZSTD_isError(size) || size != unpacked.size()) return refuse("the payload does not decompress whole");

  Distributable distributable;
  distributable.launcher.assign(file.substr(0, trailer->payloadOffset));
  std::size_t end = unpacked.size();
  while (end > 0) {
    if (end < sizeof(EntryFooter)) return refuse("an entry is cut short");
    const auto footer = readAt<EntryFooter>(unpacked, end - sizeof(EntryFooter));
    const std::size_t pathEnd = end - sizeof(EntryFooter);
    // The path length is checked before it is subtracted, so neither difference can wrap. For the
    // 29-byte entry above, pathEnd is 13, the path leaves 10, and bytesBegin becomes 0.
    if (footer.pathLength > pathEnd || footer.size > pathEnd - footer.pathLength) return refuse("an entry is cut short");
    const std::size_t bytesBegin = pathEnd - footer.pathLength - footer.size;
    PackedFile packed{unpacked.substr(pathEnd - footer.pathLength, footer.pathLength), footer.mode,
                      unpacked.substr(bytesBegin, footer.size)};
    // Entries come out last first; inserting at the front restores the packed order.
    distributable.files.insert(distributable.files.begin(), std::move(packed));
    // Each round takes off at least the 16 bytes of a footer, so the loop ends, and it succeeds
    // only when the entries use up the stream exactly.
    end = bytesBegin;
  }
  return distributable;
}

}  // namespace dist

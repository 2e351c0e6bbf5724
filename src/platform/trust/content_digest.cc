/*
 * Hashes ranges of a file, or bytes in memory, with an OpenSSL digest. One context runs over all
 * ranges in the given order, so the result equals the digest of those ranges joined together. An
 * empty result means failure, and callers have to test for it.
 */
#include "platform/trust/content_digest.h"

#include <algorithm>

#include "platform/trust/openssl_handles.h"

namespace platform::trust {
namespace {

constexpr std::uint64_t kChunkBytes = 256 * 1024;

std::vector<std::uint8_t> finish(EVP_MD_CTX* context) {
  // Sized for the largest digest, then cut to the real length, such as 32 bytes for SHA-256.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) return {};
  digest.resize(length);
  return digest;
}

}  // namespace

std::vector<std::uint8_t> digestRanges(const ByteSource& file, std::span<const ByteRange> ranges, const EVP_MD* md) {
  DigestContextPtr context(EVP_MD_CTX_new());
  if (!context || md == nullptr || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return {};
  std::vector<std::uint8_t> chunk;
  for (const ByteRange& range : ranges) {
    // The order test comes first because the unsigned subtraction would wrap on a reversed range.
    if (range.begin > range.end || !rangeInside(range.begin, range.end - range.begin, file.size())) return {};
    for (std::uint64_t at = range.begin; at < range.end;) {
      // A 600 KiB range is read as 256, 256 and 88 KiB.
      chunk.resize(static_cast<std::size_t>(std::min(kChunkBytes, range.end - at)));
      if (!file.read(at, chunk) || EVP_DigestUpdate(context.get(), chunk.data(), chunk.size()) != 1) return {};
      at += chunk.size();
    }
  }
  return finish(context.get());
}

std::vector<std::uint8_t> digestBytes(std::span<const std::uint8_t> bytes, const EVP_MD* md) {
  DigestContextPtr context(EVP_MD_CTX_new());
  if (!context || md == nullptr || EVP_DigestInit_ex(context.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
    return {};
  }
  return finish(context.get());
}

}  // namespace platform::trust

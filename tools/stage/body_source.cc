/*
 * Serves body bytes by offset from memory, a computed pattern or a file, and derives an MD5 and a
 * version tag for them. md5() walks a body through the virtual read() in blocks, so it works alike
 * for each kind of body. The tags come from FNV-1a over cheaper input: seed and size, size and
 * modification time, or bytes already held in memory. When read() returns false, the span may be
 * partly filled and must not be used.
 */
#include "stage/body_source.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace stage {
namespace {

// The + 1 keeps seed 0 from feeding zero to the mixing at index 0, which would give a word of
// zeros.
std::uint64_t patternWord(std::uint64_t seed, std::uint64_t index) {
  // splitmix64's finaliser: every input bit moves every output bit.
  std::uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string hexOf(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string BodySource::md5() const {
  // Concurrent callers wait here for the first one. An early return still counts as done: after a
  // failed read md5_ stays empty and later calls return that without trying again.
  std::call_once(md5Once_, [this] {
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return;
    std::vector<char> block(1 << 20);
    for (std::uint64_t offset = 0; offset < size();) {
      const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size() - offset));
      std::span<char> chunk(block.data(), length);
      if (!read(offset, chunk) || EVP_DigestUpdate(context.get(), chunk.data(), chunk.size()) != 1) return;
      offset += length;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) == 1) md5_ = hexOf(digest, digestLength);
  });
  return md5_;
}

namespace {

// FNV-1a, folding in 64-bit words.
std::uint64_t mixTag(std::uint64_t tag, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    tag ^= (value >> (8 * i)) & 0xff;
    tag *= 1099511628211ull;
  }
  return tag;
}

constexpr std::uint64_t kTagStart = 14695981039346656037ull;

}  // namespace

MemoryBody::MemoryBody(std::string bytes) : bytes_(std::move(bytes)) {
  std::uint64_t tag = kTagStart;
  // The cast matters where char is signed: a byte of 0x80 would otherwise widen with its upper
  // bits set and change the tag.
  for (const char byte : bytes_) tag = (tag ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  tag_ = mixTag(tag, bytes_.size());
}

std::uint64_t PatternBody::versionTag() const { return mixTag(mixTag(kTagStart, seed_), size_); }

std::uint64_t DiskFileBody::versionTag() const {
  std::error_code error;
  // This overload does not throw; when the time cannot be read, the tag rests on size_ alone.
  const auto modified = std::filesystem::last_write_time(path_, error);
  return mixTag(mixTag(kTagStart, size_), error ? 0 : static_cast<std::uint64_t>(modified.time_since_epoch().count()));
}

bool MemoryBody::read(std::uint64_t offset, std::span<char> out) const {
  // Subtracting after the first test avoids an overflow of offset + out.size(). With 10 bytes,
  // offset 8 can fill 2 bytes but not 3.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

bool PatternBody::read(std::uint64_t offset, std::span<char> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  fillPattern(seed_, offset, out);
  return true;
}

bool DiskFileBody::read(std::uint64_t offset, std::span<char> out) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    // End of file stops the loop too, so a file shorter than asked ends in false.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return done == out.size();
}

void fillPattern(std::uint64_t seed, std::uint64_t offset, std::span<char> out) {
  std::size_t written = 0;
  while (written < out.size()) {
    const std::uint64_t position = offset + written;
    // Offset 5 with 10 bytes wanted takes bytes 5 to 7 of word 0, then bytes 0 to 6 of word 1, so
    // the result does not depend on how reads are split.
    const std::uint64_t word = patternWord(seed, position / 8);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(word >> (8 * i));
    const std::size_t from = static_cast<std::size_t>(position % 8);
    const std::size_t count = std::min<std::size_t>(8 - from, out.size() - written);
    std::memcpy(out.data() + written, bytes + from, count);
    written += count;
  }
}

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_md5(), nullptr) != 1) return {};
  return hexOf(digest, digestLength);
}

}  // namespace stage

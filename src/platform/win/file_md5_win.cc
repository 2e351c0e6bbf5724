// MD5 through the system's CNG provider, read a block at a time.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/file_md5.h"
#include "platform/sealed_program.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

constexpr DWORD kBlockSize = 1048576;
constexpr ULONG kMd5Size = 16;

// One MD5 run over CNG: check ok() first, then call update() for each piece in order, then
// finish() once, as a finished hash takes no more data.
class Md5Hash {
 public:
  // Both handles stay null unless their call succeeds, so a non-null hash_ proves both steps
  // worked. With no buffer passed in, CNG allocates the hash object itself.
  Md5Hash() {
    if (BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_MD5_ALGORITHM, nullptr, 0) == 0)
      BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0);
  }
  Md5Hash(const Md5Hash&) = delete;
  Md5Hash& operator=(const Md5Hash&) = delete;
  ~Md5Hash() {
    // The hash goes before the provider it was created from.
    if (hash_) BCryptDestroyHash(hash_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  bool ok() const { return hash_ != nullptr; }
  void update(unsigned char* data, ULONG size) { BCryptHashData(hash_, data, size, 0); }
  bool finish(unsigned char (&digest)[kMd5Size]) { return BCryptFinishHash(hash_, digest, kMd5Size, 0) == 0; }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

std::string hexOf(Md5Hash& hash) {
  unsigned char digest[kMd5Size];
  if (!hash.finish(digest)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    // High half first, so the byte 0xa7 becomes "a7" and the 16 bytes give 32 lower-case digits.
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

}  // namespace

std::string fileMd5Hex(const std::string& path) {
  Md5Hash hash;
  if (!hash.ok()) return {};
  // Sharing for writing lets a file be read that another process still holds open for writing.
  win::UniqueHandle file(CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file) {
    std::vector<unsigned char> block(kBlockSize);
    DWORD done = 0;
    while (ReadFile(file.get(), block.data(), kBlockSize, &done, nullptr) && done > 0) hash.update(block.data(), done);
  }
  return hexOf(hash);
}

std::string md5Hex(const SealedProgram& program) {
  Md5Hash hash;
  if (!hash.ok()) return {};
  const ByteSource& bytes = program.bytes();
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::uint64_t offset = 0; offset < bytes.size(); offset += block.size()) {
    const std::uint64_t left = bytes.size() - offset;
    // The last block is cut to what is left: 2,500,000 bytes are read as 1,048,576, 1,048,576 and
    // 402,848. The cast cannot lose bits, since it is reached only when the rest is smaller than a
    // block.
    const std::size_t length = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    if (!bytes.read(offset, std::span(block.data(), length))) break;
    hash.update(block.data(), static_cast<ULONG>(length));
  }
  return hexOf(hash);
}

}  // namespace platform

// MD5 on OpenSSL, read a block at a time.
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/file_md5.h"
#include "platform/sealed_program.h"

namespace platform {
namespace {

// One block is the most that is held in memory at a time, whatever the size of the input.
constexpr std::size_t kBlockSize = 1048576;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Finishes the digest, so the context takes no more data afterwards. The high half of each byte
// comes first, 0x0f giving "0f"; MD5's 16 bytes make 32 digits.
std::string hexOf(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_DigestFinal_ex(context, digest, &digestLength);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < digestLength; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace

std::string fileMd5Hex(const std::string& path) {
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(kBlockSize);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // still count. So gcount decides what is hashed, and the stream is tested only after that.
    if (file.gcount() > 0) EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(file.gcount()));
  }
  return hexOf(context.get());
}

std::string md5Hex(const SealedProgram& program) {
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  const ByteSource& bytes = program.bytes();
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::uint64_t offset = 0; offset < bytes.size(); offset += block.size()) {
    // Only the last block is shorter: 2621440 bytes are read as 1048576, 1048576 and 524288.
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes.size() - offset));
    if (!bytes.read(offset, std::span(block.data(), length))) break;
    EVP_DigestUpdate(context.get(), block.data(), length);
  }
  return hexOf(context.get());
}

}  // namespace platform

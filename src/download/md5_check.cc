// The MD5 check of a downloaded file and its verification record.
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "download/download_impl.h"
#include "log/log.h"
#include "platform/positioned_file.h"

namespace {

constexpr std::size_t kBlockSize = 1048576;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string fileMd5Hex(const std::string& path) {
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(kBlockSize);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (file.gcount() > 0) EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(file.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_DigestFinal_ex(context.get(), digest, &digestLength);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < digestLength; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}

bool sameMd5Text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int CDownLoadImpl::checkMD5(const std::string& filePath, const std::string& md5, const std::string& md5Extra,
                            const std::string& version) {
  const std::string digest = fileMd5Hex(filePath);
  LOG(INFO) << " MD5 of file " << filePath << " is " << digest;
  // Without the record the next run cannot reuse this download and fetches it again.
  if (!platform::replaceFileAtomically(filePath + ".db", version + "###" + digest)) {
    LOG(INFO) << " Verification record not saved: " << filePath << ".db";
  }
  return sameMd5Text(digest, md5) || sameMd5Text(digest, md5Extra) ? 1 : 0;
}

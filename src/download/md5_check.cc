// The MD5 check of a downloaded file and its verification record.
#include <cstdio>

#include "download/download_impl.h"
#include "log/log.h"
#include "platform/file_md5.h"

std::string fileMd5Hex(const std::string& path) { return platform::fileMd5Hex(path); }

int CDownLoadImpl::checkMD5(const std::string& filePath, const std::string& md5, const std::string& md5Extra,
                            const std::string& version) {
  const std::string digest = fileMd5Hex(filePath);
  LOG(INFO) << " MD5 of file " << filePath << " is " << digest;
  if (std::FILE* record = std::fopen((filePath + ".db").c_str(), "wb")) {
    const std::string line = version + "###" + digest;
    std::fwrite(line.data(), 1, line.size(), record);
    std::fclose(record);
  }
  return digest == md5 || digest == md5Extra ? 1 : 0;
}

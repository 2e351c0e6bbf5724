// The MD5 check of a downloaded file and its verification record.
#include "download/download_impl.h"
#include "download/md5_text.h"
#include "log/log.h"
#include "platform/file_md5.h"
#include "platform/positioned_file.h"

std::string fileMd5Hex(const std::string& path) { return platform::fileMd5Hex(path); }

int CDownLoadImpl::checkMD5(const std::string& filePath, const std::string& md5, const std::string& md5Extra,
                            const std::string& version) {
  return checkMD5Digest(filePath, fileMd5Hex(filePath), md5, md5Extra, version);
}

int CDownLoadImpl::checkMD5Digest(const std::string& filePath, const std::string& digest, const std::string& md5,
                                  const std::string& md5Extra, const std::string& version) {
  LOG(INFO) << " MD5 of file " << filePath << " is " << digest;
  // Without the record the next run cannot reuse this download and fetches it again.
  if (!platform::replaceFileAtomically(filePath + ".db", version + "###" + digest)) {
    LOG(INFO) << " Verification record not saved: " << filePath << ".db";
  }
  return sameMd5Text(digest, md5) || sameMd5Text(digest, md5Extra) ? 1 : 0;
}

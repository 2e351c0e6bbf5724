/*
 * Judges a finished download by two cheap signs: its first 512 bytes must not open like an HTML
 * page, and its length must be near the published size if one is known. Each rejection is logged
 * with its reason.
 */
#include "install/download_plausibility.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "log/log.h"
#include "platform/checked_folder.h"
#include "platform/positioned_file.h"

namespace install {
namespace {

constexpr std::size_t kHeadBytes = 512;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  // The length test comes first, as std::equal would otherwise read past a shorter text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which bytes above 127 can be as plain
           // char.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool looksLikeHtml(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  const std::size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  head.remove_prefix(start);
  static constexpr std::array<std::string_view, 5> kOpenings{"<!doctype html", "<html", "<head", "<body", "<script"};
  return std::any_of(kOpenings.begin(), kOpenings.end(),
                     [&](std::string_view opening) { return startsWithNoCase(head, opening); });
}

bool isPlausibleDownload(const std::string& path, std::int64_t publishedSize) {
  const std::string head = platform::readCheckedFile(path, kHeadBytes).value_or("");
  if (looksLikeHtml(head)) {
    LOG(INFO) << " Downloaded file is a web page, not the program: " << path;
    return false;
  }
  if (publishedSize <= 0) return true;
  std::int64_t size = -1;
  // A failed query is forced back to -1, which the next test rejects. For a published 1005 the
  // division gives 100, so 905 to 1105 bytes pass.
  if (!platform::fileSize(path, size)) size = -1;
  // The published size may be rounded or a little old; a tenth apart is another file.
  if (size < 0 || std::abs(size - publishedSize) > publishedSize / 10) {
    LOG(INFO) << " Downloaded file has " << size << " bytes, far from the published " << publishedSize;
    return false;
  }
  return true;
}

}  // namespace install

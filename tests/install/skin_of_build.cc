/*
 * Rewrites a zip archive entry by entry, changing one number in its configuration entry on the
 * way. skinOfBuild writes the given bytes to a file, passes each entry through readEntry and, for
 * the configuration, setBuild, then compresses it into a second archive. One flag carries a failed
 * step to the end, where it turns the result into an empty vector.
 */
#include "skin_of_build.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <fstream>
#include <iterator>
#include <string>

namespace install_test {
namespace {

constexpr const char* kConfigure = "configure/configure.xml";
constexpr const char* kBuildLabel = "<Label name=\"Downloader_id\" text=\"";

std::string readEntry(unzFile archive) {
  std::string bytes;
  if (unzOpenCurrentFile(archive) != UNZ_OK) return bytes;
  char buffer[65536];
  for (int got = 0; (got = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  unzCloseCurrentFile(archive);
  return bytes;
}

// Replaces what stands between the label's quotes, whatever its length: text="5" with 277 becomes
// text="277". Without the label the text stays as it was.
void setBuild(std::string& configure, int downloaderId) {
  const std::size_t start = configure.find(kBuildLabel);
  if (start == std::string::npos) return;
  const std::size_t value = start + std::char_traits<char>::length(kBuildLabel);
  configure.replace(value, configure.find('"', value) - value, std::to_string(downloaderId));
}

}  // namespace

std::vector<unsigned char> skinOfBuild(std::span<const unsigned char> skin, int downloaderId,
                                       const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  const std::string original = (scratch / "skin.zip").string();
  const std::string copy = (scratch / ("skin-" + std::to_string(downloaderId) + ".zip")).string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // unzOpen64 reads it.
  std::ofstream(original, std::ios::binary).write(reinterpret_cast<const char*>(skin.data()),
                                                 static_cast<std::streamsize>(skin.size()));
  unzFile in = unzOpen64(original.c_str());
  zipFile out = zipOpen64(copy.c_str(), APPEND_STATUS_CREATE);
  bool ok = in != nullptr && out != nullptr;
  for (int more = ok ? unzGoToFirstFile(in) : UNZ_END_OF_LIST_OF_FILE; ok && more == UNZ_OK;
       more = unzGoToNextFile(in)) {
    char name[512];
    ok = unzGetCurrentFileInfo64(in, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
    std::string bytes = readEntry(in);
    if (std::string(name) == kConfigure) setBuild(bytes, downloaderId);
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(out, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 1) == ZIP_OK &&
         zipWriteInFileInZip(out, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
         zipCloseFileInZip(out) == ZIP_OK;
  }
  if (in != nullptr) unzClose(in);
  // zipClose stands first so that it runs even after a failure; it also writes the archive's
  // directory, so the copy can be read only afterwards.
  if (out != nullptr) ok = zipClose(out, nullptr) == ZIP_OK && ok;
  if (!ok) return {};
  std::ifstream result(copy, std::ios::binary);
  return {std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()};
}

}  // namespace install_test

// wayloft-skin-pack ZIP FOLDER ENTRY...
// Zips the assembled skin: each ENTRY (a path relative to FOLDER) in the order given, deflated,
// with a fixed date so that the same skin gives the same bytes. The product configuration is
// stored instead, padded with spaces to a fixed room: a built installer can then be given
// another variant's settings in place, without a build (wayloft-stamp). Exit 0, or 1 with a
// line on stderr.
#include <minizip/zip.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tables/build_numbers.h"

namespace {

int fail(const std::string& message) {
  std::cerr << "wayloft-skin-pack: " << message << "\n";
  return 1;
}

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: wayloft-skin-pack ZIP FOLDER ENTRY...");
  const std::string output = argv[1];
  const std::string folder = argv[2];
  zipFile zip = zipOpen(output.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return fail("cannot create " + output);
  int result = 0;
  for (int i = 3; i < argc && result == 0; ++i) {
    const std::string entry = argv[i];
    std::string bytes;
    if (!readWhole(folder + "/" + entry, bytes)) {
      result = fail("cannot read " + folder + "/" + entry);
      break;
    }
    const bool stored = entry == tables::kConfigureEntry;
    if (stored) {
      if (bytes.size() > tables::kConfigureRoom) {
        result = fail(entry + " is " + std::to_string(bytes.size()) + " bytes, more than its room of " +
                      std::to_string(tables::kConfigureRoom));
        break;
      }
      bytes.append(tables::kConfigureRoom - bytes.size(), ' ');
    }
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : Z_BEST_COMPRESSION) != ZIP_OK ||
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      result = fail("cannot write " + entry + " into " + output);
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK && result == 0) result = fail("cannot finish " + output);
  return result;
}

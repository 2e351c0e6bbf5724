// wayloft-dist-pack OUTPUT LAUNCHER PATH=FILE...
// Writes the distributable: LAUNCHER, then FILE... packed under their PATHs (kept with their
// permission bits, in the order given) in one zstd frame, then the trailer. Exit 0, or 1 with a
// line on stderr.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "dist/payload_pack.h"

namespace {

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int fail(const std::string& message) {
  std::cerr << "wayloft-dist-pack: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: wayloft-dist-pack OUTPUT LAUNCHER PATH=FILE...");
  dist::Distributable distributable;
  if (!readWhole(argv[2], distributable.launcher)) return fail(std::string("cannot read ") + argv[2]);

  for (int i = 3; i < argc; ++i) {
    const std::string spec = argv[i];
    const std::size_t equals = spec.find('=');
    if (equals == std::string::npos || equals == 0) return fail("not PATH=FILE: " + spec);
    const std::string path = spec.substr(0, equals);
    const std::string file = spec.substr(equals + 1);
    if (path.front() == '/' || path.find("..") != std::string::npos) return fail("not a relative path: " + path);
    struct stat info {};
    dist::PackedFile packed{path, 0, {}};
    if (stat(file.c_str(), &info) != 0 || !readWhole(file, packed.bytes)) return fail("cannot read " + file);
    packed.mode = info.st_mode & 07777u;
    distributable.files.push_back(std::move(packed));
  }

  std::string why;
  const auto bytes = dist::writeDistributable(distributable, &why);
  if (!bytes) return fail(why);
  const std::string output = argv[1];
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  out.close();
  if (!out) return fail("cannot write " + output);
  chmod(output.c_str(), 0755);
  return 0;
}

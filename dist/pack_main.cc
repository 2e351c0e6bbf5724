// wayloft-dist-pack OUTPUT LAUNCHER PATH=FILE...
// Writes the distributable: LAUNCHER, then FILE... packed under their PATHs (kept with their
// permission bits, in the order given) in one zstd frame, then the trailer. Exit 0, or 1 with a
// line on stderr.
#include <sys/stat.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dist/payload_format.h"

namespace {

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void append(std::string& out, const void* data, std::size_t size) {
  out.append(static_cast<const char*>(data), size);
}

int fail(const std::string& message) {
  std::cerr << "wayloft-dist-pack: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: wayloft-dist-pack OUTPUT LAUNCHER PATH=FILE...");
  std::string launcher;
  if (!readWhole(argv[2], launcher)) return fail(std::string("cannot read ") + argv[2]);

  std::string unpacked;
  for (int i = 3; i < argc; ++i) {
    const std::string spec = argv[i];
    const std::size_t equals = spec.find('=');
    if (equals == std::string::npos || equals == 0) return fail("not PATH=FILE: " + spec);
    const std::string path = spec.substr(0, equals);
    const std::string file = spec.substr(equals + 1);
    if (path.front() == '/' || path.find("..") != std::string::npos) return fail("not a relative path: " + path);
    struct stat info {};
    std::string bytes;
    if (stat(file.c_str(), &info) != 0 || !readWhole(file, bytes)) return fail("cannot read " + file);
    const dist::EntryFooter footer{static_cast<std::uint32_t>(path.size()), info.st_mode & 07777u, bytes.size()};
    unpacked += bytes;
    unpacked += path;
    append(unpacked, &footer, sizeof footer);
  }

  // The frame carries a checksum of its content, which the launcher's decoder checks: a file
  // damaged on its way fails to start instead of running altered bytes.
  std::string frame(ZSTD_compressBound(unpacked.size()), '\0');
  const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 19);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
  const std::size_t packed = ZSTD_compress2(context.get(), frame.data(), frame.size(), unpacked.data(), unpacked.size());
  if (ZSTD_isError(packed)) return fail(std::string("compression failed: ") + ZSTD_getErrorName(packed));
  frame.resize(packed);

  dist::Trailer trailer{launcher.size(), frame.size(), unpacked.size(), {}};
  std::memcpy(trailer.magic, dist::kTrailerMagic, sizeof trailer.magic);
  const std::string output = argv[1];
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(launcher.data(), static_cast<std::streamsize>(launcher.size()));
  out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  out.write(reinterpret_cast<const char*>(&trailer), sizeof trailer);
  out.close();
  if (!out) return fail("cannot write " + output);
  chmod(output.c_str(), 0755);
  return 0;
}

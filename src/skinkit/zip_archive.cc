/*
 * Serves the files of a zipped skin out of a block of memory by giving minizip callbacks in place
 * of file access. The constructor opens the archive and indexes its entry names in lower-case
 * normalised form; read looks a path up there, then lets minizip find and unpack the entry. The
 * index does not change after construction, but the minizip handle has one current entry and one
 * stream position, so read holds mutex_ while it uses the handle.
 */
#include "skinkit/zip_archive.h"

#include <minizip/unzip.h>

#include <cstring>

#include "log/log.h"
#include "skinkit/attribute_text.h"

namespace skinkit {

// minizip reads through these callbacks, so the archive never touches the disk.
struct ZipArchive::MemoryStream {
  std::span<const unsigned char> bytes;
  ZPOS64_T position = 0;

  // The opaque pointer is the MemoryStream itself; returning it as the stream hands it to the
  // callbacks that follow.
  static voidpf ZCALLBACK open(voidpf opaque, const void*, int) { return opaque; }
  static uLong ZCALLBACK read(voidpf, voidpf stream, void* buf, uLong size) {
    auto* self = static_cast<MemoryStream*>(stream);
    // Cannot wrap below zero, since position stays within the bytes. A request past the end is cut
    // short: 10 bytes asked for with 4 left gives 4.
    ZPOS64_T left = self->bytes.size() - self->position;
    uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
    if (n) std::memcpy(buf, self->bytes.data() + self->position, n);
    self->position += n;
    return n;
  }
  static uLong ZCALLBACK write(voidpf, voidpf, const void*, uLong) { return 0; }
  static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }
  static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* self = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                    : origin == ZLIB_FILEFUNC_SEEK_CUR ? self->position
                                                       : self->bytes.size();
    if (base + offset > self->bytes.size()) return -1;
    self->position = base + offset;
    return 0;
  }
  static int ZCALLBACK close(voidpf, voidpf) { return 0; }
  static int ZCALLBACK error(voidpf, voidpf) { return 0; }
};

ZipArchive::ZipArchive(std::span<const unsigned char> bytes) : stream_(std::make_unique<MemoryStream>()) {
  stream_->bytes = bytes;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &MemoryStream::open;
  functions.zread_file = &MemoryStream::read;
  functions.zwrite_file = &MemoryStream::write;
  functions.ztell64_file = &MemoryStream::tell;
  functions.zseek64_file = &MemoryStream::seek;
  functions.zclose_file = &MemoryStream::close;
  functions.zerror_file = &MemoryStream::error;
  functions.opaque = stream_.get();
  if (!bytes.empty()) handle_ = unzOpen2_64("skin.zip", &functions);
  if (!handle_) {
    LOG(INFO) << " Skin archive cannot be opened (" << bytes.size() << " bytes)";
    return;
  }
  for (int rc = unzGoToFirstFile(handle_); rc == UNZ_OK; rc = unzGoToNextFile(handle_)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handle_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
    // emplace keeps the first of two entries whose names differ in case. The stored spelling is
    // kept as the value because read locates the entry case-sensitively.
    names_.emplace(toLower(normalizeResourcePath(name)), name);
  }
}

ZipArchive::~ZipArchive() {
  // Runs before stream_ is destroyed, so the callbacks still have their stream while minizip
  // closes.
  if (handle_) unzClose(handle_);
}

std::optional<std::string> ZipArchive::read(std::string_view path) const {
  if (!handle_) return std::nullopt;
  auto it = names_.find(toLower(normalizeResourcePath(path)));
  if (it == names_.end()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (unzLocateFile(handle_, it->second.c_str(), 1) != UNZ_OK) return std::nullopt;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  // Tested before the allocation: an entry declaring more than 1 GiB is refused instead of
  // reserving that much memory.
  if (info.uncompressed_size > (ZPOS64_T{1} << 30)) return std::nullopt;
  if (unzOpenCurrentFile(handle_) != UNZ_OK) return std::nullopt;
  std::string content(static_cast<std::size_t>(info.uncompressed_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    int n = unzReadCurrentFile(handle_, content.data() + done, static_cast<unsigned>(content.size() - done));
    // Zero or a negative result here means the entry ended early or failed; it is still closed,
    // then refused by the size comparison below.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing checks the CRC of what was read.
  int closed = unzCloseCurrentFile(handle_);
  if (done != content.size() || closed != UNZ_OK) {
    LOG(INFO) << " Skin archive entry is damaged: " << it->second;
    return std::nullopt;
  }
  return content;
}

}  // namespace skinkit

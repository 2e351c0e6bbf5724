// The file itself, held open from its check to its start with a share mode that lets others
// read it only: nobody can write, rename, replace or delete it meanwhile. Where the path really
// leads is asked of the open handle, so a junction re-pointed above it is refused.
#include <windows.h>

#include <cerrno>
#include <cwctype>
#include <utility>

#include "platform/sealed_program.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// Reads at an OVERLAPPED offset through a handle it does not own.
class HandleByteSource final : public ByteSource {
 public:
  HandleByteSource(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (!rangeInside(offset, out.size(), size_)) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED at{};
      const std::uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      const std::size_t left = out.size() - done;
      const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD got = 0;
      if (!ReadFile(handle_, out.data() + done, chunk, &got, &at) || got == 0) return false;
      done += got;
    }
    return true;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

std::wstring withoutVerbatimPrefix(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

// The long, absolute form of the path as asked for.
std::wstring expectedPath(const std::wstring& path) {
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(path.c_str(), 32768, full, nullptr);
  if (length == 0 || length >= 32768) return path;
  wchar_t longer[32768];
  const DWORD longLength = GetLongPathNameW(full, longer, 32768);
  return longLength == 0 || longLength >= 32768 ? std::wstring(full) : std::wstring(longer);
}

}  // namespace

std::optional<SealedProgram> SealedProgram::load(const std::string& path, int* error) {
  auto fail = [error](int code) -> std::optional<SealedProgram> {
    if (error) *error = code;
    return std::nullopt;
  };
  const std::wstring asked = win::wide(path);
  win::UniqueHandle file(CreateFileW(asked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD why = GetLastError();
    return fail(why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? ENOENT
                : why == ERROR_SHARING_VIOLATION                           ? ETXTBSY
                                                                           : EACCES);
  }
  BY_HANDLE_FILE_INFORMATION facts{};
  LARGE_INTEGER size{};
  if (!GetFileInformationByHandle(file.get(), &facts) || (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileSizeEx(file.get(), &size)) {
    return fail(EACCES);
  }
  wchar_t final[32768];
  const DWORD length = GetFinalPathNameByHandleW(file.get(), final, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= 32768 ||
      !samePath(withoutVerbatimPrefix(std::wstring(final, length)), expectedPath(asked))) {
    return fail(EACCES);
  }
  SealedProgram program;
  program.path_ = path;
  program.holding_ = Holding::OpenFile;
  program.size_ = static_cast<std::uint64_t>(size.QuadPart);
  program.bytes_ = std::make_unique<HandleByteSource>(file.get(), program.size_);
  program.handle_ = reinterpret_cast<std::intptr_t>(file.release());
  return program;
}

SealedProgram::SealedProgram(SealedProgram&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      holding_(other.holding_),
      path_(std::move(other.path_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      bytes_(std::move(other.bytes_)) {}

SealedProgram& SealedProgram::operator=(SealedProgram&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(holding_, other.holding_);
  std::swap(path_, other.path_);
  std::swap(mapping_, other.mapping_);
  std::swap(size_, other.size_);
  std::swap(bytes_, other.bytes_);
  return *this;
}

SealedProgram::~SealedProgram() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform

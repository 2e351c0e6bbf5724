/*
 * Brings paths to their long absolute form, makes ordinary folders, makes and checks folders and
 * files meant for the current user alone, and finds the free space behind a path. Private items
 * get their access list in the create call itself, so a new one never exists for a moment with
 * inherited rights. A private folder is then checked by reading back its attributes, owner and
 * access list, whether it was just made or already there. Failing system calls show as false, an
 * empty optional or a less resolved path.
 */
#include <windows.h>
#include <aclapi.h>
#include <io.h>

#include <fcntl.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "platform/win/user_identity.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// A protected access list that lets this user, and nobody else, do anything; folders pass it
// on to what is made in them.
class OwnerOnlySecurity {
 public:
  // Builds the list, puts it in the descriptor and points the attributes at that. The three refer
  // to each other by address, so the object has to stay alive and in place until the create call
  // has returned.
  OwnerOnlySecurity() {
    const win::SidBytes& user = win::thisUser();
    if (user.empty()) return;
    // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so this is slightly more
    // than the list needs.
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + user.size());
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    // Each step needs the one before, and ok_ is true only if all of them succeed. The last one
    // marks the list as protected, which keeps the parent folder's inheritable entries out of it.
    ok_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
          AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                const_cast<BYTE*>(user.data())) &&
          InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
          SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
  }
  SECURITY_ATTRIBUTES* attributes() { return ok_ ? &attributes_ : nullptr; }
  bool ok() const { return ok_; }

 private:
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// Owned by this user, and nobody but this user, the system and the administrators allowed in.
bool onlyThisUserAllowed(const std::wstring& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The owner and dacl pointers lead into the one descriptor block allocated here, so it is freed
  // only after the last look at them.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // A null DACL grants everyone full access, so it is refused; a DACL with no entries grants
  // nothing and passes.
  bool allowed = win::isThisUsersSid(owner) && dacl != nullptr;
  for (DWORD i = 0; allowed && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) allowed = false;
    else if (static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      // The SID lies inside the entry itself, starting at SidStart, so its address serves as the
      // PSID.
      PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
      allowed = win::isThisUsersSid(sid) || isWellKnown(sid, WinLocalSystemSid) ||
                isWellKnown(sid, WinBuiltinAdministratorsSid) || isWellKnown(sid, WinCreatorOwnerSid);
    }
  }
  LocalFree(descriptor);
  return allowed;
}

// Symbolic links and junctions are both reparse points, and so is any other kind, which therefore
// counts as a link too.
bool isLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

std::string longPathForm(const std::string& path) {
  const std::wstring wide = win::wide(path);
  // Asked with no buffer, the call gives the size including the terminator; asked with one, the
  // length without it. For "C:\a" that is 5, then 4, so a length of needed or more means the
  // buffer no longer fitted.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<wchar_t> full(needed);
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  // The long form of each existing part (an 8.3 name becomes the real one).
  std::vector<wchar_t> longForm(32768);
  const DWORD longLength = GetLongPathNameW(full.data(), longForm.data(), static_cast<DWORD>(longForm.size()));
  // GetLongPathNameW fails when the path does not exist; the absolute form is then returned with
  // its short names left as they are.
  if (longLength > 0 && longLength < longForm.size()) return win::utf8(std::wstring_view(longForm.data(), longLength));
  return win::utf8(std::wstring_view(full.data(), length));
}

bool createFolders(const std::string& path) {
  std::error_code error;
  const std::filesystem::path folder(win::wide(path));
  std::filesystem::create_directories(folder, error);
  // The outcome is judged by what is there now, so a folder that existed before counts as success
  // and a file in its place does not.
  return std::filesystem::is_directory(folder, error);
}

bool isPrivateFolderOfThisUser(const std::string& path) {
  const std::wstring folder = win::wide(path);
  // For a link this gives the link's own attributes, so a junction is refused here before the
  // access list of its target could be looked at.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || isLink(attributes)) {
    return false;
  }
  return onlyThisUserAllowed(folder);
}

bool createPrivateFolder(const std::string& path) {
  OwnerOnlySecurity security;
  if (!security.ok()) return false;
  // The parent must exist, as only one level is made. A name already taken is let through here
  // because the access list applies only to a new folder; the check below decides whether the
  // existing one is acceptable.
  if (!CreateDirectoryW(win::wide(path).c_str(), security.attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return isPrivateFolderOfThisUser(path);
}

bool createPrivateFile(const std::string& path) {
  OwnerOnlySecurity security;
  if (!security.ok()) return false;
  // A link in the file's place is opened as itself and refused.
  const win::UniqueHandle file(CreateFileW(win::wide(path).c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, security.attributes(), OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return false;
  // OPEN_ALWAYS leaves the contents of an existing file alone, and the facts are asked of the open
  // handle, so they describe the very object that was opened.
  BY_HANDLE_FILE_INFORMATION facts{};
  return GetFileInformationByHandle(file.get(), &facts) && !isLink(facts.dwFileAttributes) &&
         !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(win::wide(path.empty() ? "." : path)), error);
  if (error) return std::nullopt;
  // Climbs until the system answers, so a folder not made yet can be asked about: with only
  // C:\data existing, C:\data\new\x fails twice and then gives the space at C:\data. The figure is
  // what this user may use, quotas included.
  for (;;) {
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return available.QuadPart;
    // The parent of a root is the root itself, so without this test a drive that is not there
    // would loop forever.
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

}  // namespace platform

#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/checked_folder.h"
#include "platform/file_system.h"
#include "settings/settings.h"

namespace platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG_DESKTOP_DIR="$HOME/Desktop" in user-dirs.dirs.
std::string desktopFromUserDirs() {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty()) config = homeFolder() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

}  // namespace

std::string homeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  // A session started without HOME (service, cron, su -) still has one in the password database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    home = found->pw_dir;
  }
  return home;
}

std::string temporaryFolder() {
  std::string folder = environment("TMPDIR");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/tmp" : folder;
}

std::string privateTemporaryFolder(std::string* problem) {
  const std::string name = "wayloft-" + std::to_string(::getuid());
  std::vector<std::string> parents{temporaryFolder()};
  // A temporary folder other users could change is no place for the run's files; the
  // system's own is the next best.
  if (parents.front() != "/tmp") parents.push_back("/tmp");
  std::string reasons;
  for (const std::string& parentPath : parents) {
    FolderTrust why = FolderTrust::Trusted;
    const auto parent = CheckedFolder::open(parentPath, &why);
    if (parent) {
      if (auto own = parent->privateSubfolder(name, &why)) return own->path();
      // The name is taken (another user's folder, a link, a folder open to all): a fresh one
      // of this user's own, found again by later starts.
      if (auto fallback = parent->ownFallbackSubfolder(name + ".")) return fallback->path();
      reasons += (reasons.empty() ? "" : "; ") + parent->path() + "/" + name + " is " + folderTrustText(why) +
                 " and no other private folder can be made beside it";
      continue;
    }
    reasons += (reasons.empty() ? "" : "; ") + parentPath + " is " + folderTrustText(why);
    // A missing or broken temporary folder is the user's to mend, and the box says so.
    if (why != FolderTrust::ForeignOwner && why != FolderTrust::OpenToOthers && why != FolderTrust::Link) break;
  }
  if (problem) *problem = reasons;
  return {};
}

std::string userLogFolder() {
  std::string state = environment("XDG_STATE_HOME");
  if (state.empty() || state.front() != '/') state = homeFolder() + "/.local/state";
  const std::string folder = state + "/wayloft";
  if (!createFolders(folder)) return {};
  return CheckedFolder::open(state) && createPrivateFolder(folder) ? folder : std::string();
}

std::string desktopFolder() {
  std::string folder = environment("XDG_DESKTOP_DIR");
  if (folder.empty()) folder = desktopFromUserDirs();
  if (folder.empty()) folder = homeFolder() + "/Desktop";
  return folder;
}

std::string programFilesFolder() {
  std::string configured = settings::value(settings::Setting::ProgramFilesDir);
  while (configured.size() > 1 && configured.back() == '/') configured.pop_back();
  if (!configured.empty()) return configured;
  if (access("/opt", W_OK) == 0) return "/opt";
  return homeFolder() + "/.local/opt";
}

}  // namespace platform

/*
 * Builds the folders and file names of a run from the URL label, the product name and the path
 * box. The ending of the label decides the mode: ".exe" keeps the download in the private
 * temporary folder, anything else gets a folder on the desktop. The functions that create a folder
 * return nothing when that fails, so callers must test the result before using it as a path.
 */
#include "window/run_paths.h"

#include "config/download_names.h"
#include "platform/file_system.h"
#include "platform/special_folders.h"

namespace window {
namespace {

bool endsWith(std::string_view text, std::string_view tail) {
  // The size test comes first, as a tail longer than the text would make the subtraction wrap.
  // Case counts: ".EXE" does not match ".exe".
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::optional<std::string> createdOrNothing(std::string folder) {
  if (!platform::createFolders(folder)) return std::nullopt;
  return folder;
}

bool hasControlCharacter(std::string_view text) {
  // Unsigned, so that bytes of UTF-8 letters, 0x80 and up, do not turn negative and count as below
  // 0x20.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool hasParentReference(std::string_view path) {
  std::size_t start = 0;
  // Compares whole parts: "a/../b" is caught, "a..b" is not. It splits at kSeparator only, so
  // GetInstallDir has to unify the slashes before calling it.
  while (start <= path.size()) {
    std::size_t end = path.find(kSeparator, start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string GetDownloadStem(std::string_view extraDownloadUrl, std::string_view softwareName) {
  return downloadStem(extraDownloadUrl, softwareName);
}

bool isInstallerMode(std::string_view extraDownloadUrl) { return endsWith(extraDownloadUrl, ".exe"); }

// The download, its side files, the log and the setup that runs live in the user's private
// temporary folder: nobody else can plant a file or a link there, or swap the checked setup.
std::optional<std::string> privateDownloadFolder(std::string_view extraDownloadUrl, std::string_view softwareName) {
  const std::string base = platform::privateTemporaryFolder();
  if (base.empty()) return std::nullopt;
  std::string folder = platform::longPathForm(base) + kSeparator + GetDownloadStem(extraDownloadUrl, softwareName);
  if (!platform::createPrivateFolder(folder)) return std::nullopt;
  return folder;
}

std::optional<std::string> GetDownloadTempFolder(std::string_view extraDownloadUrl, std::string_view softwareName) {
  auto folder = privateDownloadFolder(extraDownloadUrl, softwareName);
  // downloadPath joins the temporary folder and the file name without a separator, so the folder
  // must bring its own.
  if (folder) *folder += kSeparator;
  return folder;
}

std::optional<std::string> GetInitialDownloadFolder(std::string_view extraDownloadUrl, std::string_view softwareName) {
  if (isInstallerMode(extraDownloadUrl)) return privateDownloadFolder(extraDownloadUrl, softwareName);
  return createdOrNothing(platform::longPathForm(platform::desktopFolder()) + kSeparator +
                          GetDownloadStem(extraDownloadUrl, softwareName));
}

std::string GetDownloadFileName(std::string_view extraDownloadUrl, std::string_view softwareVersion) {
  return downloadFileName(extraDownloadUrl, softwareVersion);
}

std::string downloadPath(bool installerMode, std::string_view tempFolder, std::string_view packageFolder,
                         std::string_view fileName) {
  if (installerMode) return std::string(tempFolder) + std::string(fileName);
  return std::string(packageFolder) + kSeparator + std::string(fileName);
}

std::optional<std::string> GetInstallDir(std::string_view pathBoxText, std::string_view productFolderName) {
  std::string dir(pathBoxText);
  for (char& c : dir) {
    if (c == '\\' || c == '/') c = kSeparator;
  }
  // Absolute as the system reads it: a root on Linux, a drive or a share on Windows.
  if (dir.empty() || !std::filesystem::path(dir).is_absolute() || hasControlCharacter(dir) ||
      hasParentReference(dir)) {
    return std::nullopt;
  }
  // The name may stand anywhere in the text, and case counts: with "Foo", "/opt/Foo2" stays as it
  // is.
  if (dir.find(productFolderName) == std::string::npos) {
    while (dir.size() > 1 && dir.back() == kSeparator) dir.pop_back();
    // Only a lone root still ends with a separator here: for "Foo", "/opt//" gives "/opt/Foo" and
    // "/" gives "/Foo".
    if (dir.back() != kSeparator) dir += kSeparator;
    dir += productFolderName;
  }
  return dir;
}

std::string withMakerFolder(std::string chosen) {
  if (chosen.find("Corvane") != std::string::npos) return chosen;
  // The empty test must come first, as back() on an empty string is undefined; an empty choice
  // becomes a separator and the name.
  if (chosen.empty() || chosen.back() != kSeparator) chosen += kSeparator;
  return chosen + "Corvane";
}

}  // namespace window

/*
 * Locates the installed program on disk and starts it in one of two ways. GetProductExePath gives
 * a bare path or an empty string, while StartTargetMainExe expects its path inside double quotes,
 * so the quotes have to be added between the two calls. Both ways of starting end alike: 0, or -1
 * after a log line and an event that carries the error code.
 */
#include "steps/product_launch.h"

#include <cerrno>
#include <filesystem>

#include "config/configure.h"
#include "log/log.h"
#include "platform/process_launcher.h"
#include "platform/windows_command_line.h"
#include "telemetry/event_sink.h"
#include "steps/installer_invocation.h"

namespace {

namespace fs = std::filesystem;

// The error_code overload turns a missing or unreadable path into false instead of an exception. A
// link to a regular file counts as a file.
bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string trimmedSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void reportStartError(EventSink* events, int code) {
  if (events) events->sendEvent("Other", "StartWindowError", std::to_string(code), false);
}

}  // namespace

// Looks only in the folders below `folder`, not in `folder` itself, which is why GetProductExePath
// tests the directory first. A folder that can't be opened gives an empty result, so the search
// goes on with its siblings.
std::string FindFileInTree(const std::string& folder, const std::string& fileName) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  for (const auto& entry : entries) {
    // Linked folders are not entered: a link to an ancestor would never end the search.
    if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
    const fs::path candidate = entry.path() / fileName;
    // A folder is tested before its own subfolders, but a deep match under an earlier sibling
    // still wins over a shallow one under a later sibling.
    if (isFile(candidate)) return candidate.string();
    std::string found = FindFileInTree(entry.path().string(), fileName);
    if (!found.empty()) return found;
  }
  return {};
}

std::string GetProductExePath(const CConfigure& configure, const std::optional<std::string>& installDir) {
  if (configure.loadState != CConfigure::kLoaded || !installDir) return {};
  // A program name from the server that names a path is not looked for.
  if (!isPlainFileName(configure.Process_name)) return {};
  const std::string dir = trimmedSpaces(*installDir) + "/";
  const std::string candidate = dir + configure.Process_name;
  if (isFile(candidate)) return candidate;
  return FindFileInTree(dir, configure.Process_name);
}

int StartTargetMainExe(std::string quotedPath, int adminFlag, EventSink* events) {
  if (adminFlag != 0) {
    // The count passed to substr equals the slash's index, and the copy starts after the opening
    // quote, so the slash is kept: in "\"/opt/a/b.exe\"" the last slash is at 7 and the folder is
    // "/opt/a/".
    const std::size_t lastSeparator = quotedPath.rfind('/');
    const std::string folder =
        quotedPath.size() > 1 && lastSeparator != std::string::npos && lastSeparator >= 1
            ? quotedPath.substr(1, lastSeparator)
            : std::string();
    const auto argv = platform::splitWindowsCommandLine(quotedPath);
    const auto launched = argv.empty() || argv[0].empty() ? platform::LaunchResult{std::nullopt, ENOENT}
                                                          : platform::launchProcess(argv[0], argv, folder);
    if (!launched.process) {
      LOG(INFO) << "CreateProcess failed3 (" << launched.error << ")";
      reportStartError(events, launched.error);
      return -1;
    }
    return 0;
  }
  // Drops the first and last characters without looking at them, so an unquoted path would lose
  // two real characters.
  const std::string bare = quotedPath.size() >= 2 ? quotedPath.substr(1, quotedPath.size() - 2) : std::string();
  if (bare.empty() || !isQuotableText(bare) || !isFile(bare)) {
    LOG(INFO) << " CreateProcess failed1 (" << ENOENT << ")";
    reportStartError(events, ENOENT);
    return -1;
  }
  const int code = platform::launchDetached(bare, {}, fs::path(bare).parent_path().string());
  if (code != 0) {
    LOG(INFO) << " CreateProcess failed2 (" << code << ")";
    reportStartError(events, code);
    return -1;
  }
  return 0;
}

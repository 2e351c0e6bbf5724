/*
 * Lists the running processes by walking /proc, where a folder named in digits stands for a
 * process id, and asks executableName() for each one's program. Processes may end during the walk,
 * so a failed lookup skips or downgrades an entry and does not end the listing.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

#include "platform/process_list.h"

namespace platform {

namespace {

std::string fileNameOf(std::string path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program file's name: the link /proc/PID/exe (readable for our own processes), else the
// program named in argv[0], else the kernel's short name.
std::string executableName(const std::string& folder) {
  char target[4096];
  const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string path(target, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel appends this once the running file has been unlinked, for instance by an update;
    // "/opt/app (deleted)" becomes "/opt/app".
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return fileNameOf(path);
  }
  std::ifstream commandLine(folder + "/cmdline", std::ios::binary);
  std::string argv0;
  // Arguments in cmdline end with a zero byte, so reading up to the first one gives argv[0].
  if (std::getline(commandLine, argv0, '\0') && !argv0.empty()) return fileNameOf(argv0);
  std::ifstream comm(folder + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::optional<std::vector<RunningProcess>> runningProcesses() {
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return std::nullopt;
  std::vector<RunningProcess> processes;
  while (const dirent* entry = readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    const std::string folder = "/proc/" + name;
    std::string executable = executableName(folder);
    if (executable.empty()) continue;  // ended while we looked, or a kernel thread
    struct stat status {};
    // A process whose folder can no longer be examined counts as not ours.
    const bool own = ::stat(folder.c_str(), &status) == 0 && status.st_uid == ::getuid();
    processes.push_back({std::stoi(name), std::move(executable), own});
  }
  // A readable /proc shows at least this process, so an empty list is reported as a failure.
  if (processes.empty()) return std::nullopt;
  return processes;
}

}  // namespace platform

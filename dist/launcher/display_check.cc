#include "dist/launcher/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dist {
namespace {

bool connects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return connected;
}

bool waylandAnswers() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    path = std::string(runtime) + "/" + path;
  }
  // A socket left behind by a compositor that ended answers nobody: GTK would fail on it and
  // the installer would run with no window at all.
  return connects(path, false);
}

bool xAnswers() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  const std::string name = display;
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = name.substr(0, colon);
  // A display over the network, or a launchd-style socket path, is left to the toolkit.
  if (!host.empty() && host != "unix") return true;
  std::string number;
  for (std::size_t i = colon + 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
    number += name[i];
  }
  if (number.empty()) return false;
  const std::string socketPath = "/tmp/.X11-unix/X" + number;
  return connects(socketPath, true) || connects(socketPath, false);
}

}  // namespace

bool graphicalDisplayAnswers() { return waylandAnswers() || xAnswers(); }

}  // namespace dist

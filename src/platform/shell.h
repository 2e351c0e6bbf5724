// Handing a URL or file to the desktop's default application ("open"), and showing a file
// selected in the desktop's file manager. Any thread. Tests replace the desktop with
// ScopedShellOpenForTesting and ScopedShellRevealForTesting, which see every request instead.
#pragma once

#include <functional>
#include <string>

namespace platform {

// True when the desktop accepted the request.
[[nodiscard]] bool shellOpen(const std::string& urlOrPath);

// Shows `path` selected in the file manager (FileManager1 ShowItems on the session bus);
// without a file manager on the bus, opens the folder that holds it. True when either was
// accepted.
[[nodiscard]] bool shellReveal(const std::string& path);

using ShellHandler = std::function<bool(const std::string&)>;
enum class ShellRequest { Open, Reveal };

// Sends one kind of desktop request to `handler` for its lifetime; nests.
class ScopedShellHandler {
 public:
  ScopedShellHandler(ShellRequest request, ShellHandler handler);
  ~ScopedShellHandler();
  ScopedShellHandler(const ScopedShellHandler&) = delete;
  ScopedShellHandler& operator=(const ScopedShellHandler&) = delete;

 private:
  ShellRequest request_;
  ShellHandler previous_;
};

class ScopedShellOpenForTesting : public ScopedShellHandler {
 public:
  explicit ScopedShellOpenForTesting(ShellHandler handler) : ScopedShellHandler(ShellRequest::Open, std::move(handler)) {}
};

class ScopedShellRevealForTesting : public ScopedShellHandler {
 public:
  explicit ScopedShellRevealForTesting(ShellHandler handler)
      : ScopedShellHandler(ShellRequest::Reveal, std::move(handler)) {}
};

}  // namespace platform

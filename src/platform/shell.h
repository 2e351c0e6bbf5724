// Handing a URL or file to the desktop's default application ("open"). Any thread. Tests
// replace the desktop with ScopedShellOpenForTesting, which sees every request instead.
#pragma once

#include <functional>
#include <string>

namespace platform {

// True when the desktop accepted the request.
bool shellOpen(const std::string& urlOrPath);

class ScopedShellOpenForTesting {
 public:
  explicit ScopedShellOpenForTesting(std::function<bool(const std::string&)> handler);
  ~ScopedShellOpenForTesting();
  ScopedShellOpenForTesting(const ScopedShellOpenForTesting&) = delete;
  ScopedShellOpenForTesting& operator=(const ScopedShellOpenForTesting&) = delete;

 private:
  std::function<bool(const std::string&)> previous_;
};

}  // namespace platform

// A virtual X display (Xvfb) of a chosen size for the life of a test; the server picks a
// free display number itself. Tests only.
#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

class XvfbDisplay {
 public:
  XvfbDisplay(int width, int height);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing_support

// A private X server for a test: Xvfb of a chosen size on a display number it picks itself
// (reported through -displayfd), stopped when the object goes. Pointing DISPLAY at it is the
// test's choice (name()). Tests only.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class XvfbDisplay {
 public:
  explicit XvfbDisplay(int width = 1280, int height = 800);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing_support

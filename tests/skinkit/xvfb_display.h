// A private X server for one test program: Xvfb on a free display number (it picks one and
// reports it through -displayfd), DISPLAY pointed at it, stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace skinkit_test {

class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace skinkit_test

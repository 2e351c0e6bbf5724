// The display suites' start: a private X server that GTK uses for the rest of the process
// (GTK connects to one display per process, so each display suite is its own program), and
// an application on it with the sample skin.
#pragma once

#include <cstdlib>
#include <memory>

#include "sample_windows.h"
#include "support/xvfb_display.h"

namespace skinkit_test {

class GtkSampleDisplay {
 public:
  GtkSampleDisplay() {
    if (!display_.ok()) return;
    setenv("DISPLAY", display_.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // No accessibility bus runs beside a private X server.
    setenv("NO_AT_BRIDGE", "1", 1);
    app_ = std::make_unique<skinkit::Application>(skinkit::Backend::Auto);
    addSampleSkin(*app_);
  }

  // True when the server started and GTK took it.
  bool ok() const { return app_ && app_->backend() == skinkit::Backend::Gtk; }
  skinkit::Application& app() { return *app_; }

 private:
  testing_support::XvfbDisplay display_;
  std::unique_ptr<skinkit::Application> app_;
};

}  // namespace skinkit_test

// Where the installer's controls sit, as the embedded skin lays them out: the main window in
// the states a run shows and the message box, measured on the headless backend with the
// language the environment chooses. The demo and the end-to-end tests click at these
// places through the display. Make and use on one thread; tools and tests only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skinkit/geometry.h"

namespace ui_drive {

enum class MainWindowState {
  Install,   // the install page, folded
  Settings,  // the install page with the settings panel open
  Running,   // the running page: carousel and progress bar
  Finished,  // the install page's finish area (finish button or "Try again"), folded
};

struct NamedPlace {
  std::string name;
  skinkit::Rect place;
};

class SkinGeometry {
 public:
  // Measures in a private temporary folder, registry and desktop, so nothing of the user's
  // is touched; restores the environment afterwards.
  SkinGeometry();
  ~SkinGeometry();
  SkinGeometry(const SkinGeometry&) = delete;
  SkinGeometry& operator=(const SkinGeometry&) = delete;

  // The control's place in window coordinates; nothing when it is missing or not shown.
  std::optional<skinkit::Rect> mainWindow(MainWindowState state, const std::string& control);
  // The same in the message box of `kind` (its own top-level window).
  std::optional<skinkit::Rect> messageBox(int kind, const std::string& control);

  // The kinds of the installer's message box, first to last.
  static std::vector<int> messageBoxKinds();

  // Every named control shown in the state or box, in the order of the layout's tree.
  std::vector<NamedPlace> mainWindowControls(MainWindowState state);
  std::vector<NamedPlace> messageBoxControls(int kind);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui_drive

/*
 * Builds the installer's real windows on the headless backend and reads the control positions from
 * them, so the places follow the skin. The constructor redirects the environment into a temporary
 * folder before it makes the application; Impl then creates windows on demand. Main-window queries
 * go through enter, which keeps the last window for reuse, while each message box query opens a
 * box of its own and closes it again. Every result is a copy that outlives the window it was read
 * from.
 */
#include "tools/ui-drive/skin_geometry.h"

#include <stdlib.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "log/log.h"
#include "skinkit/application.h"
#include "skinkit/container.h"
#include "skinkit/headless_driver.h"
#include "tables/build_numbers.h"
#include "wayloft_skin_zip.h"
#include "window/install_ui_main_wnd.h"
#include "window/message_box_wnd.h"
#include "tables/message_kind.h"

namespace ui_drive {
namespace {


// Environment variables pointed elsewhere while the object lives.
class RedirectedEnvironment {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = getenv(name);
    // Copied before setenv, which may invalidate the pointer from getenv. An empty optional
    // records that the variable was unset, so it can be removed again rather than left empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  ~RedirectedEnvironment() {
    // Undone in reverse, so a variable set twice ends at its first value: with 1 replaced by 2 and
    // then 3, the saved values 2 and 1 are put back in that order.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::optional<skinkit::Rect> placeOf(const skinkit::Window& window, const std::string& name) {
  const skinkit::Control* control = window.findControl(name);
  if (!control || !control->isShownInTree()) return std::nullopt;
  return control->pos();
}

// Shown, and inside the window's client area: a folded panel is laid out below it.
void collectShown(const skinkit::Control& control, const skinkit::Rect& client, std::vector<NamedPlace>& places) {
  // Leaves out the whole subtree, so a child is not reported when its parent lies outside the
  // client area.
  if (!control.isShownInTree() || control.pos().intersect(client).empty()) return;
  // A nameless control is not listed, but its children still are. Parents come before their
  // children.
  if (!control.name().empty()) places.push_back({control.name(), control.pos()});
  if (const auto* container = dynamic_cast<const skinkit::Container*>(&control)) {
    for (int i = 0; i < container->count(); ++i) collectShown(*container->childAt(i), client, places);
  }
}

std::vector<NamedPlace> shownControls(skinkit::Window& window) {
  std::vector<NamedPlace> places;
  const skinkit::Rect client{0, 0, window.clientSize().cx, window.clientSize().cy};
  if (const skinkit::Control* root = window.paintManager().root()) collectShown(*root, client, places);
  return places;
}

}  // namespace

// Holds the measuring application and its current main window. Members are destroyed in reverse
// order, so the windows and the application go before the environment is restored.
struct SkinGeometry::Impl {
  std::filesystem::path folder;
  RedirectedEnvironment environment;
  std::unique_ptr<skinkit::Application> app;
  std::unique_ptr<window::InstallUIMainWnd> main;
  std::optional<MainWindowState> state;

  // Brings the main window into the wanted state, reusing it when it is already there. Any other
  // state starts from a new window, so nothing left over from the previous one, such as an open
  // settings panel, affects the measurement.
  void enter(MainWindowState wanted) {
    if (state == wanted) return;
    main = std::make_unique<window::InstallUIMainWnd>(*app, window::MainWindowServices{});
    main->create(nullptr, "Wayloft");
    main->show();
    skinkit::HeadlessDriver driver(*main);
    driver.settle();
    if (wanted == MainWindowState::Settings) driver.click("install_setting");
    if (wanted == MainWindowState::Running) {
      // Turns to the page directly instead of starting an installation.
      if (auto* pages = main->find<skinkit::TabLayout>("main_tablayout")) pages->selectItem(1);
    }
    if (wanted == MainWindowState::Finished) {
      // Where a run ends: the install page showing its finish area, with the finish button.
      if (auto* pages = main->find<skinkit::TabLayout>("page_layout")) pages->selectItem(1);
      if (auto* start = main->findControl("start_app")) start->setVisible(true);
    }
    driver.settle();
    state = wanted;
  }

  // Opens the message box of `kind` over the install page, hands it to `measure`, closes it.
  template <typename Measure>
  void withMessageBox(int kind, Measure measure) {
    // Leaves the main window in the Install state, so a following query for another state builds
    // it anew.
    enter(MainWindowState::Install);
    window::MessageBoxServices services{&main->languageTexts(), nullptr, nullptr};
    // The box deletes itself once closed.
    auto* box = new window::MessageBoxWnd(*app, kind, main->session().languageIndex, main.get(), services);
    if (!box->create(main.get(), "MSGUIDemo", {0, 0, 452, 190})) {
      // A box that was never created is never closed either, so it has to be deleted here.
      // `measure` is not called then, and the callers return their empty result.
      delete box;
      return;
    }
    box->show();
    skinkit::HeadlessDriver(*box).settle();
    // Has to copy what it needs: the box must not be used after close.
    measure(*box);
    box->close();
    skinkit::HeadlessDriver(*main).settle();
  }
};

SkinGeometry::SkinGeometry() : impl_(std::make_unique<Impl>()) {
  // The measuring window's log lines are not the driver's output.
  logging::setStandardOutputCopy(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "wayloft-geometry-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data())) impl_->folder = pattern;
  std::filesystem::create_directories(impl_->folder / "tmp");
  // Set before the application exists, so that it and the windows made later see only the
  // redirected values.
  impl_->environment.set("TMPDIR", (impl_->folder / "tmp").string());
  impl_->environment.set("XDG_DESKTOP_DIR", (impl_->folder / "desktop").string());
  impl_->environment.set("WAYLOFT_REGISTRY_DIR", (impl_->folder / "registry").string());
  impl_->environment.set("WAYLOFT_PROGRAM_FILES_DIR", (impl_->folder / "programs").string());
  impl_->app = std::make_unique<skinkit::Application>(skinkit::Backend::Headless);
  impl_->app->addZipResource(tables::kSkinResourceId, wayloft_skin_zip());
}

SkinGeometry::~SkinGeometry() {
  // Window before application, since the window was built on a reference to it, and both before
  // the folder they may still be using. The environment is restored after this body, when impl_ is
  // destroyed.
  impl_->main.reset();
  impl_->app.reset();
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which would end the program
  // in a destructor.
  if (!impl_->folder.empty()) std::filesystem::remove_all(impl_->folder, ignored);
}

std::optional<skinkit::Rect> SkinGeometry::mainWindow(MainWindowState state, const std::string& control) {
  impl_->enter(state);
  return placeOf(*impl_->main, control);
}

std::optional<skinkit::Rect> SkinGeometry::messageBox(int kind, const std::string& control) {
  std::optional<skinkit::Rect> place;
  impl_->withMessageBox(kind, [&](skinkit::Window& box) { place = placeOf(box, control); });
  return place;
}

std::vector<int> SkinGeometry::messageBoxKinds() {
  std::vector<int> kinds;
  // Relies on the kinds being consecutive numbers, with the last one included.
  for (int kind = tables::MSG_REPLACE; kind <= tables::kLastMessageKind; ++kind) kinds.push_back(kind);
  return kinds;
}

std::vector<NamedPlace> SkinGeometry::mainWindowControls(MainWindowState state) {
  impl_->enter(state);
  return shownControls(*impl_->main);
}

std::vector<NamedPlace> SkinGeometry::messageBoxControls(int kind) {
  std::vector<NamedPlace> places;
  impl_->withMessageBox(kind, [&](skinkit::Window& box) { places = shownControls(box); });
  return places;
}

}  // namespace ui_drive

/*
 * Settles on a display backend once, while the application object is built, and later uses that
 * choice to make the message loop and each window's backend. Beside that it serves skin sources:
 * archives registered earlier under an id, which are shared, or a new reader for a folder on disk.
 * An archive has to be registered before a window asks for its id, because a lookup that misses
 * only logs and answers nullptr.
 */
#include "skinkit/application.h"

#include "log/log.h"
#include "settings/settings.h"
#include "skinkit/backend/headless_backend.h"
#include "skinkit/backend/native_display.h"
#include "skinkit/directory_source.h"
#include "skinkit/zip_archive.h"

namespace skinkit {
namespace {

// The setting is consulted for Auto alone, and an unknown value is logged and then treated like
// "auto". Headless returns before any display is contacted; every other request, an explicit Gtk
// included, falls back to Headless when connecting fails.
Backend chooseBackend(Backend wanted) {
  if (wanted == Backend::Auto) {
    std::string setting = settings::value(settings::Setting::UiBackend);
    if (setting == "headless") wanted = Backend::Headless;
    else if (setting == "gtk" || setting == "win32") wanted = nativeBackend();
    else if (!setting.empty() && setting != "auto") LOG(INFO) << " Unknown UI backend setting: " << setting;
  }
  if (wanted == Backend::Headless) return Backend::Headless;
  if (connectNativeDisplay()) return nativeBackend();
  LOG(INFO) << " No display, the window runs headless";
  return Backend::Headless;
}

}  // namespace

Application::Application(Backend wanted) : backend_(chooseBackend(wanted)) {
  prepareText();
  loop_ = std::make_unique<MessageLoop>(backend_ != Backend::Headless);
}

Application::~Application() = default;

void Application::addZipResource(int id, std::span<const unsigned char> zipBytes) {
  // Registering an id again replaces the archive for later lookups, while holders of the earlier
  // shared pointer keep theirs alive.
  zipResources_[id] = std::make_shared<ZipArchive>(zipBytes);
}

std::shared_ptr<const ResourceSource> Application::resource(ResourceType type, int id, const std::string& skinFolder) {
  if (type == ResourceType::File) {
    std::string root = skinRoot_.empty() ? skinFolder : skinRoot_ + "/" + normalizeResourcePath(skinFolder);
    // With neither a skin root nor a folder, the source reads from the current directory.
    return std::make_shared<DirectorySource>(root.empty() ? "." : root);
  }
  // Zip takes this path as well as ZipResource: whatever is not File is found by id.
  auto it = zipResources_.find(id);
  if (it == zipResources_.end()) {
    LOG(INFO) << " Skin resource " << id << " is not linked into the program";
    return nullptr;
  }
  return it->second;
}

int Application::run() {
  loop_->run();
  return 0;
}

std::unique_ptr<WindowBackend> Application::createBackend(WindowEvents& events) {
  if (backend_ != Backend::Headless) return createNativeBackend(events);
  auto headless = std::make_unique<HeadlessBackend>(folderAnswer_);
  headless->setScaleFactor(headlessScale_);
  return headless;
}

}  // namespace skinkit

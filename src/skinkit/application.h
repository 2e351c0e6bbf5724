// The toolkit's process-level object, made on the thread that becomes the window thread:
// the message loop, the display backend chosen at start (GTK when a display answers,
// headless otherwise or when the setting WAYLOFT_UI_BACKEND asks for it), and the skin
// archives linked into the program by resource id. One per window thread; GTK allows one
// per process.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "skinkit/backend/window_backend.h"
#include "skinkit/message_loop.h"
#include "skinkit/resource_source.h"

namespace skinkit {

enum class Backend { Auto, Gtk, Win32, Headless };

// Where a window's layout comes from, as the windows name it.
enum class ResourceType { File, Zip, ZipResource };

class Application {
 public:
  // Auto reads the setting: "gtk", "headless", or empty/"auto" for the display test.
  explicit Application(Backend wanted = Backend::Auto);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Backend backend() const { return backend_; }
  MessageLoop& loop() { return *loop_; }

  // The zipped skin linked into the program under a resource id (138 for the skin).
  void addZipResource(int id, std::span<const unsigned char> zipBytes);
  // A skin folder on disk, for the File resource type.
  void setSkinRoot(std::string folder) { skinRoot_ = std::move(folder); }
  // The source a window with this resource type and id reads; nullptr with a logged error
  // when there is none.
  std::shared_ptr<const ResourceSource> resource(ResourceType type, int id, const std::string& skinFolder);

  // Runs the window thread's loop until quit(); answers 0.
  int run();
  void quit() { loop_->quit(); }

  std::unique_ptr<WindowBackend> createBackend(WindowEvents& events);

  // Headless backend: the answer of the next folder pickers (nothing: cancelled).
  void setFolderPickerAnswerForTesting(std::optional<std::string> answer) { folderAnswer_ = std::move(answer); }
  const std::optional<std::string>& folderPickerAnswer() const { return folderAnswer_; }
  // Headless backend: the scale factor of the windows made from now on (2: a high-density screen).
  void setHeadlessScale(double scale) { headlessScale_ = scale; }
  // Any backend: `answer` gets the text of each plain message box instead of the display;
  // its return answers the box.
  void setPlainMessageAnswerForTesting(std::function<void(const std::string&)> answer) {
    plainMessageAnswer_ = std::move(answer);
  }
  const std::function<void(const std::string&)>& plainMessageAnswer() const { return plainMessageAnswer_; }

 private:
  Backend backend_;
  std::unique_ptr<MessageLoop> loop_;
  std::map<int, std::shared_ptr<const ResourceSource>> zipResources_;
  std::string skinRoot_;
  std::optional<std::string> folderAnswer_;
  double headlessScale_ = 1;
  std::function<void(const std::string&)> plainMessageAnswer_;
};

}  // namespace skinkit

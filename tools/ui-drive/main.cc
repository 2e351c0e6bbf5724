// wayloft-ui-drive: clicks the installer's controls through the X display at the places the
// skin gives them, waits for its windows and takes pictures, for the demo without a screen.
//
//   wayloft-ui-drive wait TITLE [--pid P] [--timeout SECONDS]   prints the window id
//   wayloft-ui-drive click STATE CONTROL [--pid P]                STATE: install, settings, running, finished, box:KIND
//   wayloft-ui-drive key NAME...                                  X key names: Down, Return, ...
//   wayloft-ui-drive shot FILE [TITLE] [--pid P]                  a window, or the whole screen
//   wayloft-ui-drive probe                                        whether the display answers
//
// The display is $DISPLAY. Exit status 0 done, 1 not found or timed out, 64 usage.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/ui-drive/skin_geometry.h"
#include "tools/ui-drive/x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMainTitle = "Wayloft";
constexpr const char* kBoxTitle = "MSGUIDemo";

int usage() {
  std::fputs("usage: wayloft-ui-drive wait TITLE [--pid P] [--timeout S] | click STATE CONTROL [--pid P] |\n"
             "       key NAME... | shot FILE [TITLE] [--pid P] | probe\n",
             stderr);
  return 64;
}

struct Arguments {
  std::vector<std::string> words;
  int pid = 0;
  int timeoutSeconds = 30;
};

Arguments parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--pid" && i + 1 < argc) {
      arguments.pid = std::atoi(argv[++i]);
    } else if (word == "--timeout" && i + 1 < argc) {
      arguments.timeoutSeconds = std::atoi(argv[++i]);
    } else {
      arguments.words.push_back(word);
    }
  }
  return arguments;
}

int click(ui_drive::XSession& x, const Arguments& arguments) {
  if (arguments.words.size() != 2) return usage();
  const std::string& state = arguments.words[0];
  const std::string& control = arguments.words[1];
  ui_drive::SkinGeometry geometry;
  std::optional<skinkit::Rect> place;
  const char* title = kMainTitle;
  if (state.rfind("box:", 0) == 0) {
    place = geometry.messageBox(std::atoi(state.c_str() + 4), control);
    title = kBoxTitle;
  } else {
    static const std::map<std::string, ui_drive::MainWindowState> states = {
        {"install", ui_drive::MainWindowState::Install},
        {"settings", ui_drive::MainWindowState::Settings},
        {"running", ui_drive::MainWindowState::Running},
        {"finished", ui_drive::MainWindowState::Finished}};
    const auto found = states.find(state);
    if (found == states.end()) return usage();
    place = geometry.mainWindow(found->second, control);
  }
  if (!place) {
    std::fprintf(stderr, "wayloft-ui-drive: no control %s in %s\n", control.c_str(), state.c_str());
    return 1;
  }
  const auto window = x.waitForWindow(title, arguments.pid, std::chrono::seconds(arguments.timeoutSeconds));
  if (!window || !x.click(*window, place->center())) {
    std::fprintf(stderr, "wayloft-ui-drive: no window %s to click\n", title);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const Arguments arguments = parse(argc, argv);
  const char* displayName = std::getenv("DISPLAY");
  ui_drive::XSession x(displayName ? displayName : "");
  if (!x.ok()) {
    std::fputs("wayloft-ui-drive: cannot open the display $DISPLAY\n", stderr);
    return 1;
  }
  if (command == "probe") return 0;
  if (command == "wait") {
    if (arguments.words.size() != 1) return usage();
    const auto window = x.waitForWindow(arguments.words[0], arguments.pid, std::chrono::seconds(arguments.timeoutSeconds));
    if (!window) return 1;
    std::printf("%lu\n", *window);
    return 0;
  }
  if (command == "click") return click(x, arguments);
  if (command == "key") {
    for (const std::string& key : arguments.words) {
      if (!x.pressKey(key)) return 1;
    }
    return 0;
  }
  if (command == "shot") {
    if (arguments.words.empty() || arguments.words.size() > 2) return usage();
    ui_drive::XWindowId window = 0;
    if (arguments.words.size() == 2) {
      const auto found = x.waitForWindow(arguments.words[1], arguments.pid, 5s);
      if (!found) return 1;
      window = *found;
    }
    return x.savePng(window, arguments.words[0]) ? 0 : 1;
  }
  return usage();
}

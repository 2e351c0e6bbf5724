// wayloft-ui-drive: clicks the installer's controls through the X display at the places the
// skin gives them, waits for its windows and takes pictures, for the demo without a screen.
// `help` and `controls` need no display; the usage text below is what `help` prints.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/ui-drive/skin_geometry.h"
#include "tools/ui-drive/x_session.h"

namespace {

using namespace std::chrono_literals;

// Window titles are compared for equality, so these must be the full titles the installer gives
// its main window and its message box.
constexpr const char* kMainTitle = "Wayloft";
constexpr const char* kBoxTitle = "MSGUIDemo";
constexpr int kUsageError = 64;

constexpr const char* kUsage =
    "usage: wayloft-ui-drive COMMAND ...\n"
    "  wait TITLE [--pid P] [--timeout SECONDS]   waits for a window, prints its id\n"
    "  click STATE CONTROL [--pid P] [--timeout SECONDS]\n"
    "                                             clicks a control where the skin puts it in that state\n"
    "  key NAME...                                presses X keys: Down, Return, Tab, ...\n"
    "  shot FILE [TITLE] [--pid P]                saves a window (or the whole screen) as PNG\n"
    "  probe                                      whether the display answers\n"
    "  controls [STATE]                           the controls each state shows, from the skin:\n"
    "                                             STATE CONTROL X,Y WIDTHxHEIGHT (no display needed)\n"
    "  help                                       this text\n"
    "STATE: install (the install page), settings (with the settings panel open), running (the\n"
    "progress page), finished (the finish area), box:KIND (the message box of KIND, 0 to 13).\n"
    "Controls are named as in the skin's layouts, e.g. install_btn, install_setting, start_app;\n"
    "`controls` lists them in the language the environment chooses.\n"
    "The display is $DISPLAY. Exit status: 0 done, 1 not found or timed out, 64 usage.\n";

// Returns the exit status so that callers can write `return usage()`. Asking for help prints the
// same text to stdout instead.
int usage() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// The command line after the command: positional words, and options that may stand anywhere among
// them. A pid of 0 accepts a window of any process; XSession::windows reads a negative one as "any
// process but this".
struct Arguments {
  std::vector<std::string> words;
  int pid = 0;
  int timeoutSeconds = 30;
};

// Starts at 2 because argv[1] is the command. An option at the very end, with no value after it,
// is kept as a word: `wait Wayloft --pid` yields two words, and wellFormed then turns it down.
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

const std::map<std::string, ui_drive::MainWindowState>& mainWindowStates() {
  static const std::map<std::string, ui_drive::MainWindowState> states = {
      {"install", ui_drive::MainWindowState::Install},
      {"settings", ui_drive::MainWindowState::Settings},
      {"running", ui_drive::MainWindowState::Running},
      {"finished", ui_drive::MainWindowState::Finished}};
  return states;
}

// A state word: a main-window state, or "box:KIND" with a kind the installer has.
struct State {
  // Set for a main-window state; when empty, boxKind holds the message box's kind instead.
  std::optional<ui_drive::MainWindowState> main;
  int boxKind = -1;
};

// The kind is compared as text with each known number, so "box:3" is accepted, while "box:",
// "box:03" and a kind beyond the last are not. No number parsing is needed, and a result always
// names an existing kind.
std::optional<State> parseState(const std::string& word) {
  if (word.rfind("box:", 0) == 0) {
    const std::string kind = word.substr(4);
    for (int known : ui_drive::SkinGeometry::messageBoxKinds()) {
      if (kind == std::to_string(known)) return State{std::nullopt, known};
    }
    return std::nullopt;
  }
  const auto found = mainWindowStates().find(word);
  if (found == mainWindowStates().end()) return std::nullopt;
  return State{found->second, -1};
}

std::vector<std::string> allStateWords() {
  std::vector<std::string> words;
  // Listed by hand in the order of a run; iterating the map would give alphabetical order, with
  // finished first. Each word must also be a key of mainWindowStates, or listControls would stop
  // at it as unknown.
  for (const char* name : {"install", "settings", "running", "finished"}) words.emplace_back(name);
  for (int kind : ui_drive::SkinGeometry::messageBoxKinds()) words.push_back("box:" + std::to_string(kind));
  return words;
}

// Prints one line per control, for the one state given or for all of them. A single SkinGeometry
// serves the whole list, so its application and temporary folder are set up once. The coordinates
// are relative to the window, not the screen.
int listControls(const Arguments& arguments) {
  if (arguments.words.size() > 1) return usage();
  const std::vector<std::string> words = arguments.words.empty() ? allStateWords() : arguments.words;
  ui_drive::SkinGeometry geometry;
  for (const std::string& word : words) {
    const std::optional<State> state = parseState(word);
    if (!state) {
      std::fprintf(stderr, "wayloft-ui-drive: unknown state %s\n", word.c_str());
      return usage();
    }
    const auto places = state->main ? geometry.mainWindowControls(*state->main) : geometry.messageBoxControls(state->boxKind);
    for (const ui_drive::NamedPlace& control : places) {
      std::printf("%s %s %d,%d %dx%d\n", word.c_str(), control.name.c_str(), control.place.left, control.place.top,
                  control.place.width(), control.place.height());
    }
  }
  return 0;
}

// Measures the control on the headless backend first, then looks for the real window. A control
// the skin does not show in that state therefore fails at once, without waiting for the timeout.
int click(ui_drive::XSession& x, const Arguments& arguments) {
  // Dereferenced without a test: main has already run parseState on this word and left with a
  // usage error if it failed.
  const State state = *parseState(arguments.words[0]);  // checked before the display was opened
  const std::string& control = arguments.words[1];
  ui_drive::SkinGeometry geometry;
  const std::optional<skinkit::Rect> place =
      state.main ? geometry.mainWindow(*state.main, control) : geometry.messageBox(state.boxKind, control);
  const char* title = state.main ? kMainTitle : kBoxTitle;
  if (!place) {
    std::fprintf(stderr, "wayloft-ui-drive: no control %s in %s (see: wayloft-ui-drive controls %s)\n",
                 control.c_str(), arguments.words[0].c_str(), arguments.words[0].c_str());
    return 1;
  }
  const auto window = x.waitForWindow(title, arguments.pid, std::chrono::seconds(arguments.timeoutSeconds));
  // The place is in window coordinates; XSession::click adds the window's current position on the
  // screen.
  if (!window || !x.click(*window, place->center())) {
    std::fprintf(stderr, "wayloft-ui-drive: no window %s to click\n", title);
    return 1;
  }
  return 0;
}

int shot(ui_drive::XSession& x, const Arguments& arguments) {
  // XSession::savePng takes 0 as the root window, that is, the whole screen.
  ui_drive::XWindowId window = 0;
  if (arguments.words.size() == 2) {
    // Waits a fixed five seconds; --timeout plays no part here, and --pid matters only when a
    // title is given.
    const auto found = x.waitForWindow(arguments.words[1], arguments.pid, 5s);
    if (!found) {
      std::fprintf(stderr, "wayloft-ui-drive: no window %s\n", arguments.words[1].c_str());
      return 1;
    }
    window = *found;
  }
  const std::filesystem::path file = arguments.words[0];
  if (!x.savePng(window, file)) {
    std::fprintf(stderr, "wayloft-ui-drive: cannot save %s\n", file.c_str());
    return 1;
  }
  return 0;
}

// Whether the command's words are complete, checked before the display is opened.
bool wellFormed(const std::string& command, const Arguments& arguments) {
  const std::size_t words = arguments.words.size();
  // The counts cover the positional words only, since parse has taken the options out. A command
  // not listed here is refused, which main relies on when it treats the last remaining case as
  // shot.
  if (command == "probe") return words == 0;
  if (command == "wait") return words == 1;
  if (command == "click") return words == 2;
  if (command == "key") return words >= 1;
  if (command == "shot") return words == 1 || words == 2;
  return false;
}

}  // namespace

// Runs what needs no display first: help, controls, and the checks of the words. Only then is the
// X session opened, so a mistyped command gives the usage status 64 even where no display exists.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Arguments arguments = parse(argc, argv);
  if (command == "controls") return listControls(arguments);
  if (!wellFormed(command, arguments)) return usage();
  // click dereferences the parsed state, so this check has to stay ahead of it.
  if (command == "click" && !parseState(arguments.words[0])) {
    std::fprintf(stderr, "wayloft-ui-drive: unknown state %s\n", arguments.words[0].c_str());
    return usage();
  }

  const char* displayName = std::getenv("DISPLAY");
  // getenv returns null for an unset variable, from which a std::string must not be built.
  ui_drive::XSession x(displayName ? displayName : "");
  if (!x.ok()) {
    std::fputs("wayloft-ui-drive: cannot open the display $DISPLAY\n", stderr);
    return 1;
  }
  // Having opened the display is the whole test.
  if (command == "probe") return 0;
  if (command == "wait") {
    const auto window = x.waitForWindow(arguments.words[0], arguments.pid, std::chrono::seconds(arguments.timeoutSeconds));
    // A timeout is told by the exit status alone; stdout carries nothing but a found window's id,
    // so scripts can capture it.
    if (!window) return 1;
    std::printf("%lu\n", *window);
    return 0;
  }
  if (command == "click") return click(x, arguments);
  if (command == "key") {
    for (const std::string& key : arguments.words) {
      // Keys go out in the order given. The first that cannot be pressed ends the command, with
      // the earlier ones already sent.
      if (!x.pressKey(key)) return 1;
    }
    return 0;
  }
  return shot(x, arguments);
}

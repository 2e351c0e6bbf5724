// A private Wayland compositor for a test: weston on its headless backend (no screen, no GPU)
// with the desktop shell and a seat of its own (weston_seat.cc) whose pointer the test moves
// and presses, stopped when the object goes. Its socket lives in the runtime folder given,
// which clients need as XDG_RUNTIME_DIR. Tests only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class WestonDisplay {
 public:
  struct View {
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
  };

  // `runtimeFolder` must exist with mode 0700; the compositor's log goes beside the socket.
  WestonDisplay(const std::filesystem::path& runtimeFolder, const std::string& seatModule, int width = 1280,
                int height = 800);
  ~WestonDisplay();
  WestonDisplay(const WestonDisplay&) = delete;
  WestonDisplay& operator=(const WestonDisplay&) = delete;

  bool ok() const { return ok_; }
  // WAYLAND_DISPLAY for clients.
  const std::string& socketName() const { return socket_; }
  std::string log() const;

  // The seat's pointer, in desktop coordinates.
  void movePointer(int x, int y);
  void pressButton();
  void releaseButton();
  // The mapped top-level windows and where the compositor put them.
  std::vector<View> views();

 private:
  void command(const std::string& line);

  std::filesystem::path runtime_;
  std::filesystem::path control_;
  std::string socket_ = "wayloft-test-0";
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace testing_support

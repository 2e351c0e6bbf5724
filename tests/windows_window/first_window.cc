// Opens the installer's first window from the zipped skin with skinkit's Win32 backend, saves
// the frame it drew and prints the time from start to that first frame:
//   first_window.exe <skin.zip> <picture.png> [rtl]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "skinkit/application.h"
#include "skinkit/window_impl_base.h"

namespace {

class FirstWindow final : public skinkit::WindowImplBase {
 public:
  using WindowImplBase::WindowImplBase;
  std::string GetWindowClassName() const override { return "WayloftFirstWindow"; }
  std::string GetSkinFile() const override { return "InstallMainWnd.xml"; }
};

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_window <skin.zip> <picture.png> [rtl]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (zip.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  skinkit::Application app(skinkit::Backend::Auto);
  app.addZipResource(138, zip);
  FirstWindow window(app);
  if (argc > 3 && std::string(argv[3]) == "rtl") window.paintManager().setMirrored(true);
  if (!window.create(nullptr, "Wayloft")) return 1;
  window.centerWindow();
  window.show(true);
  const bool saved = window.savePng(argv[2]);
  const auto firstFrame = std::chrono::steady_clock::now();
  std::printf("first frame after %lld ms, backend %s\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(firstFrame - started).count()),
              app.backend() == skinkit::Backend::Win32 ? "win32" : "headless");
  std::fflush(stdout);
  // Long enough for the display to be photographed.
  app.loop().postDelayed(3000, [&app] { app.quit(); });
  app.run();
  return saved ? 0 : 1;
}

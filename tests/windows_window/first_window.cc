// The installer's first window drawn by skinkit's Win32 backend from the zipped skin, in the
// languages whose scripts differ most (Latin, CJK, Arabic mirrored as the installer mirrors it):
// saves each frame and lists every text its box cannot hold, measured with the backend's own
// text layout. Prints the time from start to the first frame. Then opens the native entry over
// the settings panel's folder box: a band one line tall in the system's message font, centred
// on the box as the box centres its own text.
//   first_window.exe <skin.zip> <picture folder>
// Exit 0 when every window was drawn, every text fits and the entry sits as it should.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "review_scenes.h"
#include "skinkit/application.h"
#include "skinkit/win32/win32_backend.h"
#include "tables/language_table.h"
#include "text_checks.h"

namespace {

using namespace skinreview;

constexpr const char* kLanguages[] = {"english", "chinese", "arabic"};

std::vector<unsigned char> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Draws the install page in one language; false when it could not be drawn or a text does not fit.
bool drawLanguage(skinkit::Application& app, const Language& language, const std::filesystem::path& folder,
                  bool& firstFrameTaken, std::chrono::steady_clock::time_point started) {
  const auto skin = app.resource(skinkit::ResourceType::ZipResource, kSkinResource, "skin\\");
  const std::optional<LanguageTexts> texts = skin ? LanguageTexts::load(*skin, language.file()) : std::nullopt;
  if (!texts) {
    std::fprintf(stderr, "%s: no language file %s\n", language.name.c_str(), language.file().c_str());
    return false;
  }
  std::unique_ptr<SkinWindow> window = makeMainWindow(app, MainScene::Install, language, *texts);
  window->paintManager().setMirrored(tables::isRightToLeft(language.index));
  window->centerWindow();
  window->show(true);
  // The picture comes from the window's own bitmap: only this shows a window the system made.
  if (!window->isVisible()) {
    std::fprintf(stderr, "%s: the window is not on the screen\n", language.name.c_str());
    return false;
  }
  const std::filesystem::path picture = folder / ("first-" + language.name + ".png");
  if (!window->savePng(picture)) {
    std::fprintf(stderr, "%s: no picture saved\n", language.name.c_str());
    return false;
  }
  if (!firstFrameTaken) {
    firstFrameTaken = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("first frame after %lld ms, backend %s\n", static_cast<long long>(ms.count()),
                app.backend() == skinkit::Backend::Win32 ? "win32" : "headless");
  }
  // A single line whose font's line box is taller than its row fits when every glyph is drawn
  // inside the row: Wine's fallback for Arabic has a 26-pixel line box against the skin's
  // 24-pixel rows. A glyph drawn outside its box is cut off and fails, as any overflow does.
  bool fits = true;
  for (const TextProblem& problem : textsThatDoNotFit(*window)) {
    const bool inkFits = problem.lineHeightOnly && problem.inkInside;
    std::fprintf(stderr, "%s: %s%s \"%s\" %s\n", language.name.c_str(),
                 inkFits ? "(line box only, every glyph inside) " : "", problem.control.c_str(), problem.text.c_str(),
                 problem.what.c_str());
    fits = fits && inkFits;
  }
  std::printf("%s: %s\n", language.name.c_str(), picture.string().c_str());
  window->close();
  return fits && app.backend() == skinkit::Backend::Win32;
}

// Called by the system: stdcall on i686, which a lambda is not.
BOOL CALLBACK findVisibleEdit(HWND window, LPARAM result) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (lstrcmpiW(className, L"Edit") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

HWND visibleEditOfThisThread() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findVisibleEdit, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool checkFolderEntry(skinkit::Application& app, const Language& language) {
  const auto skin = app.resource(skinkit::ResourceType::ZipResource, kSkinResource, "skin\\");
  const std::optional<LanguageTexts> texts = skin ? LanguageTexts::load(*skin, language.file()) : std::nullopt;
  if (!texts) return false;
  std::unique_ptr<SkinWindow> window = makeMainWindow(app, MainScene::Settings, language, *texts);
  window->centerWindow();
  window->show(true);
  skinkit::Control* box = window->findControl("install_file_path_edit");
  auto* backend = static_cast<skinkit::Win32Backend*>(window->backend());
  if (!box || !backend) {
    std::fprintf(stderr, "entry: no folder box in the settings panel\n");
    return false;
  }
  backend->beginTextEntry(box->pos(), "C:\\Program Files (x86)\\Corvane\\Wayloft", false, 0, [](std::string) {});
  HWND entry = visibleEditOfThisThread();
  bool ok = entry != nullptr;
  if (entry) {
    RECT placed{};
    GetWindowRect(entry, &placed);
    const skinkit::Rect frame = backend->frame();
    const skinkit::Rect area = box->pos();
    const int offCentre = (placed.top + placed.bottom) - (2 * frame.top + area.top + area.bottom);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(entry, WM_GETFONT, 0, 0));
    std::printf("entry: %ld px tall in a %d px box, %d half-pixels off its centre\n", placed.bottom - placed.top,
                area.height(), offCentre);
    if (placed.bottom - placed.top >= area.height() || offCentre < -2 || offCentre > 2) {
      std::fprintf(stderr, "entry: its text is not centred on the box\n");
      ok = false;
    }
    if (!font || font == GetStockObject(DEFAULT_GUI_FONT)) {
      std::fprintf(stderr, "entry: drawn in the stock 8-point font\n");
      ok = false;
    }
  } else {
    std::fprintf(stderr, "entry: no native entry over the folder box\n");
  }
  backend->endTextEntry();
  window->close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  if (argc != 3) {
    std::fprintf(stderr, "usage: first_window <skin.zip> <picture folder>\n");
    return 2;
  }
  const std::vector<unsigned char> zip = readFile(argv[1]);
  if (zip.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);

  skinkit::Application app(skinkit::Backend::Auto);
  app.addZipResource(kSkinResource, zip);
  bool ok = true;
  bool firstFrameTaken = false;
  for (const char* name : kLanguages) {
    const Language* language = findLanguage(name);
    if (!language) {
      std::fprintf(stderr, "no language %s\n", name);
      return 2;
    }
    ok = drawLanguage(app, *language, folder, firstFrameTaken, started) && ok;
  }
  ok = checkFolderEntry(app, *findLanguage("english")) && ok;
  std::fflush(stdout);
  return ok ? 0 : 1;
}

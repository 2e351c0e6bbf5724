// wayloft-skin-review <folder> [language ...]: renders every page of the installer's main
// window, every message box and the launch-hint window of the linked skin, headless, to
// <folder>/<language>/<scene>.png, by default in English, German, French, Portuguese, Russian,
// Japanese, Chinese, Traditional Chinese, Korean, Arabic, Hindi, Thai and Czech. The main
// window and the boxes are the installer's own, driven as a user drives them. Texts that do
// not fit their controls and characters without a glyph are listed; either makes the exit
// code 1. English is rendered once more at scale 2, into <folder>/english-scale2. The user's
// folders are redirected into <folder>/scratch.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "log/log.h"
#include "glyph_checks.h"
#include "review_scenes.h"
#include "skinkit/application.h"
#include "text_checks.h"
#include "window_review.h"
#include "wayloft_skin_zip.h"

namespace {

using namespace skinreview;

int problems = 0;
// Blank pixels below the licence's text that pass without a note.
constexpr int kLicenceSlack = 120;
constexpr int kSheetGap = 8;

// The pictures of one language, for its contact sheets.
std::vector<std::pair<std::string, skinkit::Bitmap>> pictures;

// The pictures whose names do (or do not) start with "message_", `columns` a row, scaled by
// `scale`, in one PNG.
void writeSheet(const std::filesystem::path& png, bool messageBoxes, int columns, double scale) {
  std::vector<const skinkit::Bitmap*> chosen;
  int cellWidth = 0, cellHeight = 0;
  for (const auto& [name, picture] : pictures) {
    if ((name.rfind("message_", 0) == 0) != messageBoxes) continue;
    chosen.push_back(&picture);
    cellWidth = std::max(cellWidth, static_cast<int>(picture.width() * scale) + kSheetGap);
    cellHeight = std::max(cellHeight, static_cast<int>(picture.height() * scale) + kSheetGap);
  }
  if (chosen.empty()) return;
  const int rows = (static_cast<int>(chosen.size()) + columns - 1) / columns;
  skinkit::Bitmap sheet(cellWidth * columns, cellHeight * rows);
  sheet.fill(0xFF808080);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const int x = static_cast<int>(i % columns) * cellWidth, y = static_cast<int>(i / columns) * cellHeight;
    sheet.draw(*chosen[i], {x, y, x + static_cast<int>(chosen[i]->width() * scale),
                            y + static_cast<int>(chosen[i]->height() * scale)});
  }
  if (!sheet.writePng(png.string())) std::cerr << "cannot write " << png << '\n';
}

void report(skinkit::Window& window, const std::filesystem::path& png) {
  std::vector<TextProblem> found = textsThatDoNotFit(window);
  if (png.stem() == "licence") {
    if (std::optional<LicenceFit> fit = measureLicence(window); fit && fit->cutOff()) {
      found.push_back({"license_text", "", "is cut off: needs " + std::to_string(fit->need) +
                                               " pixels of height, has " + std::to_string(fit->has)});
    } else if (fit && fit->need + kLicenceSlack < fit->has) {
      std::cout << png.string() << ": note: license_text ends " << fit->has - fit->need
                << " pixels above the end of its area\n";
    }
  }
  for (const TextProblem& p : found) {
    std::cout << png.string() << ": " << p.control << " \"" << p.text << "\" " << p.what << '\n';
    ++problems;
  }
  if (!window.savePng(png)) {
    std::cerr << "cannot write " << png << '\n';
    ++problems;
  }
  pictures.emplace_back(png.stem().string(), window.frameBitmap().clone());
}

void reviewLanguage(skinkit::Application& app, const Language& language, const std::filesystem::path& folder) {
  auto probe = std::make_unique<SkinWindow>(app, "MessageBox.xml");
  probe->create(nullptr, "probe");
  std::optional<LanguageTexts> texts = LanguageTexts::load(*probe->paintManager().source(), language.file());
  if (!texts) {
    std::cout << language.file() << ": missing or malformed\n";
    ++problems;
    return;
  }
  for (const auto& [page, list] : {std::pair{"install_page", &texts->page("install_page")},
                                   std::pair{"message_page", &texts->page("message_page")}}) {
    for (const auto& [key, text] : *list) {
      if (int unknown = unknownGlyphs(text, "Microsoft YaHei", 13, false)) {
        std::cout << language.file() << ": " << page << "/" << key << " has " << unknown << " characters without a glyph\n";
        ++problems;
      }
    }
  }
  std::filesystem::create_directories(folder);
  problems += reviewMainWindow(app, language.index,
                   [&](skinkit::Window& window, const std::string& name) { report(window, folder / (name + ".png")); });
  report(*makeLaunchHint(app, "Wayloft", 7), folder / "launch_hint.png");
  // Contact sheets: everything of the language at a glance.
  writeSheet(folder / "sheet_windows.png", false, 4, 0.5);
  writeSheet(folder / "sheet_messages.png", true, 2, 1.0);
  pictures.clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: wayloft-skin-review <folder> [language ...]\n";
    return 2;
  }
  std::vector<std::string> wanted(argv + 2, argv + argc);
  if (wanted.empty()) {
    wanted = {"english", "german",  "french", "portuguese", "russian", "japanese", "chinese",
              "chinesetrad", "korean", "arabic", "hindi",   "thai",    "czech"};
  }
  redirectUserFolders((std::filesystem::path(argv[1]) / "scratch").string());
  // The window's log goes to its file in the scratch folder only.
  logging::setStandardOutputCopy(false);
  skinkit::Application app(skinkit::Backend::Headless);
  app.addZipResource(kSkinResource, wayloft_skin_zip());
  for (const std::string& name : wanted) {
    const Language* language = findLanguage(name);
    if (!language) {
      std::cerr << "unknown language " << name << '\n';
      return 2;
    }
    reviewLanguage(app, *language, std::filesystem::path(argv[1]) / name);
  }
  // The same window on a high-density screen: painted at scale 2, with the skin's 2x pictures.
  if (const Language* english = findLanguage("english"); english && wanted.size() > 1) {
    app.setHeadlessScale(2);
    reviewLanguage(app, *english, std::filesystem::path(argv[1]) / "english-scale2");
    app.setHeadlessScale(1);
  }
  std::cout << (problems ? std::to_string(problems) + " problems" : std::string("no problems")) << " in " << argv[1] << '\n';
  return problems ? 1 : 0;
}

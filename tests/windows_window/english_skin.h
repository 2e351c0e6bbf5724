// What the window tests draw the installer's pages from: the zipped skin in a Win32
// Application, and its English texts. Window thread.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "review_scenes.h"
#include "skinkit/application.h"

namespace windows_window {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EnglishSkin {
  std::string zip;
  skinkit::Application app{skinkit::Backend::Auto};
  const skinreview::Language* english = skinreview::findLanguage("english");
  std::optional<skinreview::LanguageTexts> texts;

  // False when the skin or its texts are missing, or no Win32 window can be made.
  bool load(const std::string& zipPath) {
    zip = readFile(zipPath);
    app.addZipResource(skinreview::kSkinResource,
                       std::span(reinterpret_cast<const unsigned char*>(zip.data()), zip.size()));
    const auto skin = app.resource(skinkit::ResourceType::ZipResource, skinreview::kSkinResource, "skin\\");
    if (skin && english) texts = skinreview::LanguageTexts::load(*skin, english->file());
    return texts && app.backend() == skinkit::Backend::Win32;
  }
  std::unique_ptr<skinreview::SkinWindow> window(skinreview::MainScene scene) {
    return skinreview::makeMainWindow(app, scene, *english, *texts);
  }
};

}  // namespace windows_window

// wayloft-scene-render <skin.zip> <picture.png> <scale>: the main window's install page in
// English, drawn headless at `scale` device pixels a unit (1, 1.5, 2) from the given zipped
// skin. The Linux render the Windows window's DPI test compares its own frames with.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "review_scenes.h"
#include "skinkit/application.h"

int main(int argc, char** argv) {
  using namespace skinreview;
  if (argc != 4) {
    std::fprintf(stderr, "usage: wayloft-scene-render <skin.zip> <picture.png> <scale>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> zip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const double scale = std::strtod(argv[3], nullptr);
  if (zip.empty() || scale < 1 || scale > 4) {
    std::fprintf(stderr, "wayloft-scene-render: no skin in %s, or a scale outside 1 to 4\n", argv[1]);
    return 2;
  }
  skinkit::Application app(skinkit::Backend::Headless);
  app.setHeadlessScale(scale);
  app.addZipResource(kSkinResource, zip);
  const Language* english = findLanguage("english");
  const auto skin = app.resource(skinkit::ResourceType::ZipResource, kSkinResource, "skin\\");
  const auto texts = skin && english ? LanguageTexts::load(*skin, english->file()) : std::nullopt;
  if (!texts) {
    std::fprintf(stderr, "wayloft-scene-render: the skin has no English texts\n");
    return 2;
  }
  auto window = makeMainWindow(app, MainScene::Install, *english, *texts);
  window->show(true);
  if (!window->savePng(argv[2])) {
    std::fprintf(stderr, "wayloft-scene-render: cannot write %s\n", argv[2]);
    return 1;
  }
  window->close();
  return 0;
}

// wayloft-skin-art <folder>: paints every picture of the skin into <folder>, at the paths
// the layouts name (skin/..., skin/anima/..., skin/gif/...), each PNG also at twice the pixels
// beside it ("skin/logo@2x.png") for high-density screens, and the small ones at 1.5 times
// ("skin/check_on@1.5x.png") for 144 DPI, where a 2x picture drawn down softens their thin
// strokes. `--list` prints the layouts' paths.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "bmp_writer.h"
#include "catalogue.h"

namespace {

constexpr int kLargestAtOneAndAHalf = 64;

bool write(const skinart::Picture& picture, const std::filesystem::path& root) {
  const std::filesystem::path path = root / picture.path;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const skinart::Canvas canvas = picture.paint();
  if (path.extension() == ".bmp") return skinart::writeBmp(canvas, path);
  auto twin = [&path](const char* factor) {
    return path.parent_path() / (path.stem().string() + "@" + factor + "x" + path.extension().string());
  };
  // Controls and badges, whose sizes land on whole pixels at 1.5; the large pictures are
  // gradients and photographs that lose nothing drawn down from 2x, and would cost the
  // program's size. The application icons go to the system, which picks its own size.
  const bool smallControl = std::max(canvas.width(), canvas.height()) <= kLargestAtOneAndAHalf &&
                            canvas.width() % 2 == 0 && canvas.height() % 2 == 0 &&
                            picture.path.rfind("skin/icon/", 0) != 0;
  return canvas.writePng(path) && canvas.writePng(twin("2"), 2) && (!smallControl || canvas.writePng(twin("1.5"), 1.5));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wayloft-skin-art <output-folder> | --list\n";
    return 2;
  }
  const auto pictures = skinart::catalogue();
  if (std::strcmp(argv[1], "--list") == 0) {
    for (const auto& picture : pictures) std::cout << picture.path << '\n';
    return 0;
  }
  int failed = 0;
  for (const auto& picture : pictures) {
    if (!write(picture, argv[1])) {
      std::cerr << "wayloft-skin-art: cannot write " << picture.path << '\n';
      ++failed;
    }
  }
  cairo_debug_reset_static_data();
  return failed == 0 ? 0 : 1;
}

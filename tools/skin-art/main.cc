// wayloft-skin-art <folder>: paints every picture of the skin into <folder>, at the paths
// the layouts name (skin/..., skin/anima/..., skin/gif/...), each PNG also at twice the pixels
// beside it ("skin/logo@2x.png") for high-density screens. `--list` prints the layouts' paths.
#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "bmp_writer.h"
#include "catalogue.h"

namespace {

bool write(const skinart::Picture& picture, const std::filesystem::path& root) {
  const std::filesystem::path path = root / picture.path;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const skinart::Canvas canvas = picture.paint();
  if (path.extension() == ".bmp") return skinart::writeBmp(canvas, path);
  std::filesystem::path twice = path;
  twice.replace_filename(path.stem().string() + "@2x" + path.extension().string());
  return canvas.writePng(path) && canvas.writePng(twice, 2);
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

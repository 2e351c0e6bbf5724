// Every picture of the skin: its path inside the skin archive and the routine that paints
// it. The one list the generator writes and the skin's layouts draw from.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace skinart {

struct Picture {
  std::string path;  // e.g. "skin/anima/1.png"; ".bmp" files are written as 24-bit BMP
  std::function<Canvas()> paint;
};

std::vector<Picture> catalogue();

// The groups the catalogue is made of, one source file each.
void addBrandPictures(std::vector<Picture>& out);
void addControlPictures(std::vector<Picture>& out);
void addCarouselPictures(std::vector<Picture>& out);

}  // namespace skinart

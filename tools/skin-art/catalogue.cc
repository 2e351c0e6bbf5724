/*
 * Gathers the brand, control and carousel pictures into one list, built afresh on each call.
 */
#include "catalogue.h"

namespace skinart {

std::vector<Picture> catalogue() {
  std::vector<Picture> all;
  addBrandPictures(all);
  addControlPictures(all);
  addCarouselPictures(all);
  return all;
}

}  // namespace skinart

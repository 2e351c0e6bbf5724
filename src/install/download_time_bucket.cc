/*
 * Rounds whole seconds up to a multiple of ten, the upper end of the range: 10 gives [1~10s], 11
 * gives [11~20s]; zero stands alone.
 */
#include "install/download_time_bucket.h"

#include <cstdio>

namespace install {

std::string downloadTimeBucket(unsigned seconds) {
  char text[48];
  if (seconds == 0) {
    std::snprintf(text, sizeof text, "%ds", 0);
  } else if (seconds % 10 == 0) {
    std::snprintf(text, sizeof text, "[%u~%us]", seconds - 9, seconds);
  } else {
    const unsigned tens = seconds / 10 * 10;
    std::snprintf(text, sizeof text, "[%u~%us]", tens + 1, tens + 10);
  }
  return text;
}

}  // namespace install

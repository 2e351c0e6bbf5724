/*
 * Succeeds only if getrandom() fills the whole buffer in one call.
 */
#include <sys/random.h>

#include "platform/random_bytes.h"

namespace platform {

bool fillRandomBytes(std::uint8_t* data, std::size_t size) {
  return getrandom(data, size, 0) == static_cast<ssize_t>(size);
}

}  // namespace platform

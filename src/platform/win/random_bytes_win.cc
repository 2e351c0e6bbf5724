/*
 * Fills a buffer from the system's preferred random generator and returns whether that succeeded.
 */
#include <windows.h>
#include <bcrypt.h>

#include "platform/random_bytes.h"

namespace platform {

bool fillRandomBytes(std::uint8_t* data, std::size_t size) {
  // This flag goes with a null algorithm handle; zero is the success status.
  return BCryptGenRandom(nullptr, data, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace platform

// Bytes from the system's cryptographic random source. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// False when the system could not give all `size` bytes.
[[nodiscard]] bool fillRandomBytes(std::uint8_t* data, std::size_t size);

}  // namespace platform

// The millisecond tick counter the engine measures progress with: 32 bits, wrapping, like
// the system tick it stands for. Any thread.
#pragma once

#include <chrono>
#include <cstdint>

inline std::uint32_t tickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

/*
 * Keeps the time at which a link falls free: each chunk sets it to start plus bytes over rate,
 * while an unlimited link stays at the clock's epoch and holds nothing back.
 */
#include "shaper/serial_link.h"

#include <algorithm>

namespace shaper {

Clock::duration SerialLink::timeFor(std::size_t bytes) const {
  if (!limited()) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(bytes) / rate_));
}

void SerialLink::carry(Clock::time_point start, std::size_t bytes) {
  if (limited()) freeAt_ = start + timeFor(bytes);
}

Clock::time_point departureTime(const SerialLink& own, const SerialLink& shared, Clock::time_point notBefore) {
  return std::max({own.freeAt(), shared.freeAt(), notBefore});
}

}  // namespace shaper

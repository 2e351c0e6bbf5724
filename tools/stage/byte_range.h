// What a "Range" request header asks of a body of known size, decided as common servers
// do: one range is served (its end clamped to the body), an unsatisfiable one is refused,
// anything else (several ranges, another unit, bad syntax) is ignored and the whole body
// served. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace stage {

struct RangeDecision {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;  // inclusive, for Partial
  std::uint64_t last = 0;   // inclusive, for Partial
  std::uint64_t length() const { return last - first + 1; }
};

RangeDecision decideRange(std::string_view rangeHeader, std::uint64_t bodySize);

}  // namespace stage

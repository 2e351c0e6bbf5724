// A run: consecutive segments of the file that one ranged request fetches, from the first
// one's DownloadedPos to the last one's EndPos. The owning worker's write callback moves
// `current` across segment boundaries; the controller may pull `last` down to give the
// tail to an idle worker. Both happen under the pool's write mutex, which guards every
// field here but `segments`; the segment at `current` is the owner's alone to write.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "download/download_task.h"

// Segments [first, last] of the file, by index in file order.
struct RunBounds {
  std::int32_t first = 0;
  std::int32_t last = 0;
  // The request asks for the file from its first byte (see TaskRun::wholeFile).
  bool wholeFile = false;
};

struct TaskRun {
  // The download's segments in file order (segment id - 1 is the index); not owned.
  const std::vector<std::unique_ptr<DownloadTask>>* segments = nullptr;
  std::int32_t first = 0;
  std::int32_t current = 0;
  std::int32_t last = 0;  // inclusive
  // A request is in flight: the run may be split.
  bool open = false;
  // The controller pulled `last` down: the bytes past it are not wanted.
  bool cutShort = false;
  // The server ignores ranges: the request fetches the whole file from its first byte and
  // the bytes of what is already written pass by unwritten. Such a run is never split.
  bool wholeFile = false;

  DownloadTask& segment(std::int32_t index) const { return *(*segments)[static_cast<std::size_t>(index)]; }
};

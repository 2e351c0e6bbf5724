// Where one ranged transfer writes: the segment it advances (and, for a run, the segments
// after it), the download's shared output file and the pool's write mutex, under which a
// writer writes a batch or steps from one segment to the next. A download worker makes one
// for each transfer; only the thread running that transfer uses it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "download/download_task.h"
#include "download/file_version.h"
#include "download/receive_pacer.h"
#include "download/task_run.h"
#include "platform/positioned_file.h"

struct TransferTarget {
  DownloadTask* task = nullptr;
  platform::PositionedFile* file = nullptr;
  std::mutex* writeMutex = nullptr;
  // File offset of the next byte the response delivers; set when the transfer starts.
  std::int64_t position = 0;
  // Bytes of the current segment received and not yet written: the ones just before
  // `position`; the first of them came at `heldSince`.
  std::vector<char> held{};
  std::chrono::steady_clock::time_point heldSince{};
  // How long received bytes may wait: a slow connection's progress still moves as it did.
  std::chrono::steady_clock::duration longestHold = std::chrono::milliseconds(20);

  // The file took fewer bytes than it was given: the transfer ends as a failed write.
  bool writeFailed = false;
  // Failed writes of the whole download, so that the log names the first and counts the rest.
  std::atomic<std::int64_t>* writeErrors = nullptr;
  // The run the request fetches; without one, the transfer ends with `task`.
  TaskRun* run = nullptr;
  // Raised when the download stops: the request ends at once instead of running on.
  const std::atomic<bool>* abort = nullptr;
  // Raised when the server answered a range that starts past the file's first byte with
  // the whole file: the download has to go on as one stream.
  std::atomic<bool>* rangesIgnored = nullptr;
  // Paces the socket's wake-ups while the transfer runs; may be null.
  ReceivePacer* pacer = nullptr;
  // The version of the file the segments hold; may be null (no If-Range is sent).
  FileVersion* version = nullptr;
  // Bytes of a whole-file stream passed by because the segments already held them: they
  // are not progress of the file, but they show the connection is alive. May be null.
  std::atomic<std::int64_t>* passedBy = nullptr;

  // Bytes are held and the first of them waited the longest hold.
  bool heldTooLong(std::chrono::steady_clock::time_point now) const {
    return !held.empty() && now - heldSince >= longestHold;
  }
};

// Measures the time from the program's start to the first frame of the sample window on
// the screen (or in the headless backing store), and the peak resident memory.
// Targets: under 150 ms and under 60 MiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "sample_windows.h"

int main() {
  const auto start = std::chrono::steady_clock::now();
  skinkit::Application app;
  const auto connected = std::chrono::steady_clock::now();
  skinkit_test::addSampleSkin(app);
  skinkit_test::RecordingWindow window(app, "Main.xml");
  window.create(nullptr, "Bench");
  window.centerWindow();
  window.show();
  // The first paint is queued by show(); run the loop until it has been presented.
  window.paintNow();
  app.loop().runPending();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double connectMs = std::chrono::duration<double, std::milli>(connected - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // CPU time tells the cost apart from waiting on a busy machine.
  const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  std::printf("backend=%s display_and_fonts_ms=%.1f first_frame_ms=%.1f cpu_ms=%.1f max_rss_mib=%.1f "
              "(targets: 150 ms, 60 MiB)\n",
              app.backend() == skinkit::Backend::Gtk ? "gtk" : "headless", connectMs, ms, cpuMs,
              usage.ru_maxrss / 1024.0);
  return ms < 150 && usage.ru_maxrss / 1024.0 < 60 ? 0 : 1;
}

// The shaper program: a shaping proxy in front of a local server, for benchmarks and by
// hand. Serves until its lifetime ends or SIGINT/SIGTERM, then prints what it carried.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "shaper/command_line.h"
#include "shaper/shaping_proxy.h"

namespace {

shaper::ShapingProxy* runningProxy = nullptr;  // for the signal handler only

void onSignal(int) {
  if (runningProxy) runningProxy->stop();  // writes an eventfd: safe in a handler
}

}  // namespace

int main(int argc, char** argv) {
  shaper::ProgramOptions options;
  std::string error;
  if (shaper::parseCommandLine(argc, argv, options, &error) != 0) {
    std::cerr << "shaper: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << shaper::usageText();
    return 0;
  }
  shaper::ShapingProxy proxy;
  if (proxy.open(options.shaper, &error) != 0) {
    std::cerr << "shaper: " << error << "\n";
    return 2;
  }
  runningProxy = &proxy;
  struct sigaction action{};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  if (!options.portFile.empty()) {
    const std::string temporary = options.portFile + ".tmp";
    std::ofstream(temporary) << proxy.listening().port() << "\n";
    if (std::rename(temporary.c_str(), options.portFile.c_str()) != 0) {
      std::cerr << "shaper: cannot write " << options.portFile << "\n";
      return 1;
    }
  }
  std::cout << "listening " << proxy.listening().text() << std::endl;
  const int result = proxy.run();
  runningProxy = nullptr;
  const shaper::ShaperCounts counts = proxy.counts();
  std::cerr << "shaper: " << counts.connections << " connections, " << counts.cuts << " cuts, " << counts.bytesDown
            << " bytes to clients\n";
  return result == 0 ? 0 : 1;
}

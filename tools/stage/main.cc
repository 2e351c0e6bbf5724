// The stage program: starts the stand-in services as the command line says, tells where
// they are, and serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "stage/command_line.h"
#include "stage/stage.h"

namespace {

// Writes a sibling file with ".tmp" appended and renames it over the target, so another process
// reading the target finds the old text or the whole new one, not a part.
bool writeAtomically(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path temporary = file.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

int loadCatalogFile(stage::Stage& stage, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "stage: cannot read " << file.string() << "\n";
    return -1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  // The catalog's own message says what is wrong; the file name is put before it here.
  if (stage.loadCatalog(text.str(), &error) != 0) {
    std::cerr << "stage: " << file.string() << ": " << error << "\n";
    return -1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  stage::ProgramOptions options;
  std::string error;
  // Exit code 2 means a bad command line, 1 a failure while starting.
  if (stage::parseCommandLine(argc, argv, options, &error) != 0) {
    std::cerr << "stage: " << error << "\n" << stage::usageText();
    return 2;
  }
  if (options.help) {
    std::cout << stage::usageText();
    return 0;
  }

  // Every thread inherits the mask, so only sigwait below sees these.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // Must stay ahead of the Stage: a thread created before this call would keep the signals
  // unblocked, and one delivered there would end the process without stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  stage::Stage stage(options.stage);
  if (!options.catalogFile.empty() && loadCatalogFile(stage, options.catalogFile) != 0) return 1;
  if (stage.start(&error) != stage::kStarted) {
    std::cerr << "stage: " << error << "\n";
    return 1;
  }
  // The environment is published only after start has succeeded, so it describes a running stage.
  const std::string environment = stage::environmentText(stage.environment());
  if (!options.envFile.empty() && !writeAtomically(options.envFile, environment)) {
    std::cerr << "stage: cannot write " << options.envFile.string() << "\n";
    return 1;
  }
  if (options.printEnv) {
    std::cout << environment << std::flush;
  }
  std::cerr << "stage: listening";
  for (const auto& listener : options.stage.listeners) {
    std::cerr << " " << listener.name << "=" << stage.baseUrl(listener.name);
  }
  std::cerr << std::endl;

  int received = 0;
  // A signal that arrived during start-up is still pending, so this then returns at once. SIGHUP
  // stops the stage too.
  sigwait(&stopSignals, &received);
  std::cerr << "stage: stopping on signal " << received << std::endl;
  stage.stop();
  return 0;
}

// The demo product's silent setup program. It takes the command line the installer gives a
// product installer (/VERYSILENT /SP- /NORESTART /DIR="folder/" /LANG=code /LOG="file"
// /sptrack value), installs the product it carries into the folder, writes its log and,
// like a real setup, takes a few seconds (WAYLOFT_DEMO_SETUP_SECONDS, default 3).
// Exit codes: 0 installed, 1 installation failed, 2 bad command line.

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_payload.h"
#include "setup_arguments.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProductFile[] = "Wayloft.exe";

// Defaults stand for switches that were not given. parse() insists on verySilent and a non-empty
// dir; the other fields only name the log or are written to it.
struct SetupOptions {
  bool verySilent = false;
  std::string dir;
  std::string language = "en";
  std::string logPath;
  std::string tracking;
};

// Compares the start of the argument with name, ignoring case, so /sptrack matches /SPTRACK. The
// casts keep bytes above 127 from reaching toupper() as negative values, which is undefined.
// Anything may follow the prefix, so callers that want a bare switch check the size as well.
bool startsWithSwitch(const std::string& argument, const std::string& name) {
  if (argument.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(argument[i])) != std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

// Reads the words from left to right, a repeated switch overwriting its earlier value. The failing
// returns use the comma operator: the message is assigned to error, then nullopt is returned.
std::optional<SetupOptions> parse(const std::vector<std::string>& args, std::string& error) {
  SetupOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty()) continue;
    // The prefix is cut by its length, 5 for /DIR=, so /DIR=C:\Apps gives C:\Apps. A bare /DIR=
    // gives an empty dir, which is refused after the loop.
    if (startsWithSwitch(a, "/DIR=")) options.dir = a.substr(5);
    else if (startsWithSwitch(a, "/LANG=")) options.language = a.substr(6);
    else if (startsWithSwitch(a, "/LOG=")) options.logPath = a.substr(5);
    else if (startsWithSwitch(a, "/VERYSILENT") && a.size() == 11) options.verySilent = true;
    else if ((startsWithSwitch(a, "/SP-") && a.size() == 4) || (startsWithSwitch(a, "/NORESTART") && a.size() == 10) ||
             (startsWithSwitch(a, "/SILENT") && a.size() == 7)) {
    } else if (startsWithSwitch(a, "/SPTRACK") && a.size() == 8) {
      if (i + 1 >= args.size()) return error = "/sptrack needs a value", std::nullopt;
      // The value is the next word, whatever it looks like; ++i keeps the loop from reading it as
      // a switch.
      options.tracking = args[++i];
    } else {
      return error = "unknown argument: " + a, std::nullopt;
    }
  }
  // /SILENT is accepted above but sets nothing, so it cannot stand in for /VERYSILENT here.
  if (!options.verySilent) return error = "this setup runs only with /VERYSILENT", std::nullopt;
  if (options.dir.empty()) return error = "/DIR= is required", std::nullopt;
  return options;
}

// The switches are UTF-8; a narrow path on Windows would be read in the ANSI code page.
fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

class SetupLog {
 public:
  explicit SetupLog(const std::string& path) {
    // Appending keeps the lines of earlier runs. With no path the stream is never opened and
    // line() leaves no output.
    if (!path.empty()) file_.open(pathOf(path), std::ios::app);
  }
  void line(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    // endl flushes each line, so the log can be followed while the setup is still running.
    if (file_) file_ << stamp << "   " << text << std::endl;
  }

 private:
  std::ofstream file_;
};

int setupSeconds() {
  const char* text = std::getenv("WAYLOFT_DEMO_SETUP_SECONDS");
  if (!text || !*text) return 3;
  // atoi() gives 0 for text without a leading number, so "abc" means no wait, and so does "-2"
  // through the clamp below.
  const int seconds = std::atoi(text);
  return seconds < 0 ? 0 : seconds;
}

// Written beside its place and renamed over it, so a broken setup leaves no half file.
bool installProduct(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The directory test decides, not ec, so a folder that already exists will do.
  if (!fs::is_directory(folder)) return error = "cannot create " + folder.string(), false;
  const fs::path target = folder / kProductFile;
  const fs::path temporary = folder / (std::string(kProductFile) + ".setup-tmp");
  {
    // The enclosing block closes the stream before the rename, which Windows can refuse for an
    // open file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const auto payload = demo_payload();
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // Pushes the buffered bytes out now, so that a full disk shows in the stream state tested
    // next.
    out.flush();
    if (!out) {
      fs::remove(temporary, ec);
      return error = "cannot write " + temporary.string(), false;
    }
  }
  fs::permissions(temporary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, ec);
  // Takes the place of an earlier copy. ec is overwritten here, so a failure to set the
  // permissions does not stop the installation.
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return error = "cannot place " + target.string(), false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = setupArguments(argc, argv);
  std::string error;
  const auto options = parse(args, error);
  if (!options) {
    std::cerr << "wayloft setup: " << error << "\n";
    return 2;
  }
  SetupLog log(options->logPath);
  log.line("Setup version: Wayloft demo setup");
  log.line("Dest dir: " + options->dir);
  log.line("Language: " + options->language);
  log.line("Tracking: " + (options->tracking.empty() ? std::string("(none)") : options->tracking));
  const int seconds = setupSeconds();
  // The wait comes before any file is touched. With 3 seconds it logs (1/3) to (3/3); with 0 the
  // loop is skipped.
  for (int step = 0; step < seconds; ++step) {
    log.line("Installing... (" + std::to_string(step + 1) + "/" + std::to_string(seconds) + ")");
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (!installProduct(pathOf(options->dir), error)) {
    log.line("Installation failed: " + error);
    std::cerr << "wayloft setup: " << error << "\n";
    return 1;
  }
  log.line(std::string("Installed: ") + kProductFile);
  log.line("Installation process succeeded.");
  return 0;
}

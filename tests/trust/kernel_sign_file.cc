/*
 * Downloads one Debian package, unpacks it without installing it and returns the path of a single
 * program from it. The unpacked tree stays in the cache folder, so a later call returns at the
 * first existence check without running any command. On the way there, a download that fails is
 * tried once more after a refresh, and a command that still fails fills `error` and gives an empty
 * path.
 */
#include "kernel_sign_file.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "run_command.h"

namespace trust_testing {
namespace {

constexpr const char* kPackage = "linux-kbuild-6.1";
constexpr const char* kProgram = "usr/lib/linux-kbuild-6.1/scripts/sign-file";

}  // namespace

std::filesystem::path kernelSignFile(std::string& error) {
  const std::filesystem::path cache = WAYLOFT_TRUST_TEST_CACHE;
  const std::filesystem::path program = cache / "kbuild" / kProgram;
  if (std::filesystem::exists(program)) return program;

  // Unpacked in a folder of this process, then renamed into place: suites run in parallel.
  const std::filesystem::path staging = cache / ("staging-" + std::to_string(getpid()));
  // Collects errors that don't matter here, such as a folder that isn't there; the checks further
  // down decide the outcome.
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
  std::filesystem::create_directories(staging, ignored);
  CommandResult download = runCommand({"apt-get", "download", kPackage}, staging);
  if (download.exitStatus != 0) {
    // Package lists that are missing or older than the archive: refresh them once.
    runCommand({"apt-get", "update", "-qq"});
    download = runCommand({"apt-get", "download", kPackage}, staging);
  }
  std::filesystem::path package;
  // apt-get puts version and architecture in the file name, so the package is found by its
  // extension.
  for (const auto& entry : std::filesystem::directory_iterator(staging, ignored)) {
    if (entry.path().extension() == ".deb") package = entry.path();
  }
  if (download.exitStatus != 0 || package.empty()) {
    error = "apt-get download " + std::string(kPackage) + " failed: " + download.output;
    return {};
  }
  const CommandResult unpack = runCommand({"dpkg-deb", "-x", package.string(), (staging / "kbuild").string()});
  if (unpack.exitStatus != 0) {
    error = "dpkg-deb -x failed: " + unpack.output;
    return {};
  }
  // Renaming onto a folder that already has content fails and leaves the winner's tree in place,
  // so the result is judged by whether the program exists.
  std::filesystem::rename(staging / "kbuild", cache / "kbuild", ignored);  // another process may have won
  std::filesystem::remove_all(staging, ignored);
  if (!std::filesystem::exists(program)) error = "sign-file not found in " + std::string(kPackage);
  return std::filesystem::exists(program) ? program : std::filesystem::path{};
}

}  // namespace trust_testing

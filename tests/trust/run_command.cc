/*
 * Looks the program up in PATH, spawns it with its standard output and error redirected into a
 * file in a scratch folder, waits for it to end and reads the file back. A file, unlike a pipe,
 * does not fill up and stall the child while the caller waits.
 */
#include "run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace trust_testing {

CommandResult runCommand(const std::vector<std::string>& argv, const std::filesystem::path& workDir) {
  testing_support::TempDir scratch;
  const std::string outputPath = (scratch / "output").string();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open above: both streams then share one file offset and interleave instead of
  // overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

  CommandResult result;
  pid_t child = -1;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    // A signal can interrupt the wait, so a negative return is tried again.
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.output = testing_support::readFile(outputPath);
  return result;
}

}  // namespace trust_testing

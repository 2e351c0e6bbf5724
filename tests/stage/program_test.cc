// The stage program as the demo and benchmarks start it: it tells where it listens,
// serves, records to a file and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "http_client.h"
#include "support/temp_dir.h"

extern char** environ;

namespace stage_test {
namespace {

using namespace std::chrono_literals;

// Runs the program as a child process with its standard output on a pipe. The destructor kills and
// reaps a child that stop has not already collected, so a failed assertion leaves no process
// behind.
class StageProgram {
 public:
  explicit StageProgram(std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0) return;
    arguments.insert(arguments.begin(), STAGE_PROGRAM);
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must not change from here until the
    // spawn; the new process gets its own copy.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, STAGE_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go, or line would never see the end of the output after the
    // child exits.
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }

  ~StageProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }

  // The next line of its standard output, without the line end; empty at its end.
  std::string line() {
    // A line longer than 4095 characters comes back in pieces over several calls.
    char buffer[4096];
    if (!output_ || !fgets(buffer, sizeof buffer, output_)) return {};
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Stops it with the signal; its exit status, or -1.
  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    // A process ended by the signal itself gives -1, so the 0 expected after SIGTERM needs a
    // program that handles it and exits.
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Signal 0 delivers nothing, so this only waits for the program to end by itself.
  int wait() { return stop(0); }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(StageProgramTest, PrintsItsEnvironmentServesAndStopsOnSigterm) {
  testing_support::TempDir folder;
  StageProgram program({"--print-env", "--record", (folder / "record.jsonl").string(), "--env-file",
                        (folder / "stage.env").string()});
  std::map<std::string, std::string> environment;
  for (std::string line = program.line(); !line.empty(); line = program.line()) {
    // Only the first = splits, so a value may contain more of them.
    environment[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // The program goes on running, so reading past this variable could block on a line that does
    // not come.
    if (line.starts_with("WAYLOFT_TLS_CA_FILE=")) break;
  }
  ASSERT_EQ(environment.size(), 13u);
  EXPECT_EQ(testing_support::readFile(folder / "stage.env").find("WAYLOFT_UPDATE_SERVER="), 0u);

  HttpRequest request;
  request.url = "https://" + environment["WAYLOFT_UPDATE_SERVER"] + "/download/checkCross?cross_end_id=a1";
  request.caFile = environment["WAYLOFT_TLS_CA_FILE"];
  const HttpResult result = perform(request);
  EXPECT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.body, R"({"status":200,"message":"ok"})");

  EXPECT_EQ(program.stop(SIGTERM), 0);
  // The record is read after the program has ended, when its writes are done.
  EXPECT_NE(testing_support::readFile(folder / "record.jsonl").find("\"cross_end_id\":\"a1\""), std::string::npos);
}

TEST(StageProgramTest, RefusesUnknownOptions) {
  StageProgram program({"--no-such-option"});
  EXPECT_EQ(program.wait(), 2);
}

}  // namespace
}  // namespace stage_test

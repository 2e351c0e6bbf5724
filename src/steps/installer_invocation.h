// Running the product installers silently (Inno Setup command lines with the chosen folder
// and language) and waiting for them.
// Install thread; the functions keep no state.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"
#include "platform/sealed_program.h"

class EventSink;
class SubProgramLists;

// The /LANG value for a language index; Japanese is "jp" for builds 117-120 and 122-125.
std::string installerLanguageCode(int languageIndex, int downloaderId);

// "<product>_Setup_YYYYMMDDhhmmss.log".
std::string installerLogName(std::string_view softwareName, const std::tm& localTime);

// A file or folder text that can sit between double quotes on a command line and stays
// where it is put: no double quote and no control character.
bool isQuotableText(std::string_view text);
// A plain file name: quotable, not empty, no path separator, not "." or "..".
bool isPlainFileName(std::string_view name);

struct InstallerCommandLineInputs {
  std::string installDir;  // the installation directory, without a trailing separator
  int languageIndex = 0;
  int downloaderId = 0;
  std::string softwareName;
  std::optional<std::string> temporaryFolder;  // absent when it cannot be read
  std::tm localTime{};
  bool spTrackEnabled = true;
  std::string ownFileName;  // the running program's file name
};

inline constexpr std::size_t kCommandLineLimit = 1023;

// " /VERYSILENT /SP- /NORESTART /DIR="<dir>/" /LANG=<code> /LOG="<tmp>/<log>" /sptrack <value>".
// Sends the tracking events to `events` (may be null). Absent when a part could escape its
// quotes or the line is longer than kCommandLineLimit: the installer is then not started.
std::optional<std::string> BuildInstallerCommandLine(const InstallerCommandLineInputs& inputs, EventSink* events);

// Starts `program` with the command line split into its arguments, no shell. What is started
// is `checked` when given (the held bytes whose digest and signature were checked), with
// `program` still its first argument. Absent when the command line is absent or the process
// cannot be created; `error` (when given) then gets the system's reason (0 for a refused line).
std::optional<platform::ChildProcess> RunInstaller(const std::string& program,
                                                   const std::optional<std::string>& commandLine,
                                                   const platform::SealedProgram* checked = nullptr,
                                                   int* error = nullptr);

// Waits in steps of `step` for the installer to end; after more than `maxWaits` unsuccessful
// waits it gives up, and at once when `stop` is raised. The number of unsuccessful waits is
// returned with the outcome.
struct InstallerWait {
  bool ended = false;
  int counter = 0;
};
InstallerWait WaitForInstaller(platform::ChildProcess& installer, int maxWaits = 240,
                               std::chrono::milliseconds step = std::chrono::seconds(1),
                               const std::atomic<bool>* stop = nullptr);

// Runs each sub-program installer with a known path, one after the other, each waited for
// without a limit. Entries whose path is missing, or whose name or path could escape the
// command line's quotes, are passed over. Entry k is started from `checked[k]` when that is
// given and not null (the held bytes that were checked; see RunInstaller). Returns the number
// of installers run.
int RunSubProgramInstallers(const SubProgramLists& subPrograms, std::string_view installDir, int languageIndex,
                            int downloaderId, const std::vector<const platform::SealedProgram*>& checked = {});

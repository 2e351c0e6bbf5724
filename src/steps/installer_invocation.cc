/*
 * Builds the silent command lines for the setup programs, starts those programs and waits for
 * them. File and folder texts are checked before they are put between quotes, because a quote
 * inside one would end the argument early. A line that fails a check or exceeds kCommandLineLimit
 * becomes an absent value, which RunInstaller takes as an order not to start anything.
 * WaitForInstaller waits in a limited number of steps, whereas RunSubProgramInstallers waits until
 * the process ends before it starts the next.
 */
#include "steps/installer_invocation.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "log/log.h"
#include "telemetry/event_sink.h"
#include "steps/sub_program_lists.h"

namespace {

// Ends inside an open quote: the code that appends to it must add the folder and the closing
// quote. /SP- drops Inno Setup's opening question and /NORESTART keeps it from restarting the
// machine.
constexpr char kSilentSwitches[] = " /VERYSILENT /SP- /NORESTART /DIR=\"";
// The system's own: a backslash on Windows, where the setups read these paths.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

bool isJapaneseJpBuild(int downloaderId) {
  return (downloaderId >= 117 && downloaderId <= 120) || (downloaderId >= 122 && downloaderId <= 125);
}

// The program's own name is not quoted on the line; a name with blanks (a browser's
// "wayloft_1 (1).exe") is quoted so that it stays one argument.
std::string trackingArgument(const std::string& value) {
  return value.find_first_of(" \t") == std::string::npos ? value : "\"" + value + "\"";
}

}  // namespace

std::string installerLanguageCode(int languageIndex, int downloaderId) {
  static constexpr std::array<const char*, 20> kCodes{"en", "ja", "zhcn", "es", "de", "fr", "ru",
                                                      "pt", "ar", "it", "zhtw", "ko", "nl", "id",
                                                      "tr", "hi", "th", "my", "se", "cz"};
  // The range test comes before the array access, so an unknown index falls back to English. Index
  // 1 gives "jp" for build 118 but "ja" for 121, which lies between the two ranges.
  if (languageIndex < 0 || languageIndex >= static_cast<int>(kCodes.size())) return "en";
  if (languageIndex == 1 && isJapaneseJpBuild(downloaderId)) return "jp";
  return kCodes[static_cast<std::size_t>(languageIndex)];
}

std::string installerLogName(std::string_view softwareName, const std::tm& t) {
  char stamp[32];
  // std::tm counts years from 1900 and months from 0, hence the two additions; the zero padding
  // makes the logs of one product sort by time.
  std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d%.2d%.2d%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(softwareName) + "_Setup_" + stamp + ".log";
}

bool isQuotableText(std::string_view text) {
  // unsigned char keeps the bytes of UTF-8 text above 0x7f from comparing as negative and being
  // refused as control characters.
  for (const unsigned char c : text) {
    if (c == '"' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && isQuotableText(name) &&
         name.find_first_of("/\\") == std::string_view::npos;
}

std::optional<std::string> BuildInstallerCommandLine(const InstallerCommandLineInputs& in, EventSink* events) {
  if (in.installDir.empty() || !isQuotableText(in.installDir)) {
    LOG(INFO) << " Installer command line refused: unusable installation directory";
    return std::nullopt;
  }
  std::string line = kSilentSwitches + in.installDir + kSeparator + "\" /LANG=" +
                     installerLanguageCode(in.languageIndex, in.downloaderId);
  if (in.temporaryFolder) {
    const std::string logName = installerLogName(in.softwareName, in.localTime);
    if (!isQuotableText(*in.temporaryFolder) || !isPlainFileName(logName)) {
      LOG(INFO) << " Installer command line refused: unusable log path";
      return std::nullopt;
    }
    std::string folder = *in.temporaryFolder;
    if (folder.empty() || folder.back() != kSeparator) folder.push_back(kSeparator);
    line += " /LOG=\"" + folder + logName + "\"";
  }
  // The value stays "null" when tracking is off, when the program's name holds no underscore, or
  // when that name cannot be quoted.
  std::string tracking = "null";
  if (in.spTrackEnabled) {
    if (events) events->sendEvent("Other", "SPTrackingGetID", "", false);
    if (in.ownFileName.find('_') != std::string::npos) {
      if (events) events->sendEvent("Other", "SPTrackingWriteID", "", false);
      if (isQuotableText(in.ownFileName)) tracking = trackingArgument(in.ownFileName);
    }
  }
  line += " /sptrack " + tracking;
  // Measured on the finished line, since the log path and the tracking value add to it: 1023
  // characters pass, 1024 are refused.
  if (line.size() > kCommandLineLimit) {
    LOG(INFO) << " Installer command line refused: longer than " << kCommandLineLimit << " characters";
    return std::nullopt;
  }
  return line;
}

std::optional<platform::ChildProcess> RunInstaller(const std::string& program,
                                                   const std::optional<std::string>& commandLine,
                                                   const platform::SealedProgram* checked, int* error) {
  if (error) *error = 0;
  if (!commandLine) return std::nullopt;
  auto launched = checked ? platform::launchSealedWithCommandLine(*checked, program, *commandLine)
                          : platform::launchWithCommandLine(program, program, *commandLine);
  if (!launched.process) {
    LOG(INFO) << " CreateProcess failed (" << launched.error << ") " << program;
    if (error) *error = launched.error;
    return std::nullopt;
  }
  return std::move(launched.process);
}

InstallerWait WaitForInstaller(platform::ChildProcess& installer, int maxWaits, std::chrono::milliseconds step,
                               const std::atomic<bool>* stop) {
  InstallerWait wait;
  while (!installer.waitFor(step)) {
    // Tested after a failed wait and before that wait is counted, so with maxWaits 2 the fourth
    // failed wait returns with counter 3. A raised stop is noticed when the current step ends. In
    // both cases ended stays false and the installer is not stopped here.
    if (wait.counter > maxWaits || (stop != nullptr && stop->load())) return wait;
    ++wait.counter;
  }
  wait.ended = true;
  return wait;
}

int RunSubProgramInstallers(const SubProgramLists& subPrograms, std::string_view installDir, int languageIndex,
                            int downloaderId, const std::vector<const platform::SealedProgram*>& checked) {
  int run = 0;
  const std::string code = installerLanguageCode(languageIndex, downloaderId);
  for (std::size_t k = 0; k < subPrograms.size(); ++k) {
    const auto entry = subPrograms.entry(k);
    if (!entry || entry->path.empty()) continue;
    // The name becomes a folder below installDir, so a separator or ".." in it would lead the
    // setup elsewhere.
    if (!isPlainFileName(entry->name) || !isQuotableText(entry->path) || !isQuotableText(installDir)) {
      LOG(INFO) << " Sub-program " << k << " passed over: its name or path cannot be quoted safely";
      continue;
    }
    const std::string line = kSilentSwitches + std::string(installDir) + kSeparator + entry->name +
                             "\" /LANG=" + code + " /LOG=\"" + entry->path + ".install.log\" /sptrack null";
    // An overlong line is passed on as absent, so RunInstaller refuses it and the loop moves on. k
    // counts skipped entries too, which keeps it in step with checked; past the end of checked the
    // program is started by its path.
    auto installer = RunInstaller(entry->path, line.size() <= kCommandLineLimit ? std::optional(line) : std::nullopt,
                                  k < checked.size() ? checked[k] : nullptr);
    if (!installer) continue;
    installer->wait();
    // Counts installers that were started and waited for, whatever their exit result.
    ++run;
  }
  return run;
}

// Splitting a command line into arguments by the rules of Windows' C runtime.
#include <gtest/gtest.h>

#include "platform/windows_command_line.h"

namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> arguments;
};

TEST(WindowsCommandLineTest, SplitsByTheRuntimeRules) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {" /VERYSILENT /SP-", {"/VERYSILENT", "/SP-"}},
      {"/DIR=\"/opt/Corvane Apps/Wayloft/\" /LANG=en", {"/DIR=/opt/Corvane Apps/Wayloft/", "/LANG=en"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"\"\" x \"\"", {"", "x", ""}},
      {"a\\\\b", {"a\\\\b"}},              // backslashes not before a quote stay
      {"\"C:\\Dir\\\\\" next", {"C:\\Dir\\", "next"}},  // 2n backslashes + quote: n, quote closes
      {"a\\\"b", {"a\"b"}},                // 2n+1 backslashes + quote: literal quote
      {"a\\\\\\\"b c", {"a\\\"b", "c"}},
      {"\"quoted \"\"inner\"\" text\"", {"quoted \"inner\" text"}},
      {"\"unterminated text", {"unterminated text"}},
      {"tab\tseparated", {"tab", "separated"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::splitWindowsCommandLine(c.line), c.arguments) << c.line;
  }
}

}  // namespace

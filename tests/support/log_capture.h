// Points the log at a temporary file and hands back the message part of each line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_dir.h"

class LogCapture {
 public:
  LogCapture() { logging::configure(path()); }

  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    // Read as text, as it was written: Windows' CR LF line ends become LF again, and a message's
    // own CR stays.
    std::ifstream lines(path());
    for (std::string line; std::getline(lines, line);) {
      const std::size_t end = line.find(") ");
      result.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return result;
  }

 private:
  std::string path() const { return (dir_ / "run.log").string(); }
  testing_support::TempDir dir_;
};

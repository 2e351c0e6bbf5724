// Points the log at a temporary file and hands back the message part of each line.
#pragma once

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
    std::istringstream lines(testing_support::readFile(path()));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows ends log lines with CR LF
      const std::size_t end = line.find(") ");
      result.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return result;
  }

 private:
  std::string path() const { return (dir_ / "run.log").string(); }
  testing_support::TempDir dir_;
};

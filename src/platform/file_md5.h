// The MD5 digest of a file's contents, the download's integrity check. Any thread.
#pragma once

#include <string>

namespace platform {

// Lower-case hex; of the bytes that could be read (empty contents when none could).
std::string fileMd5Hex(const std::string& path);

}  // namespace platform

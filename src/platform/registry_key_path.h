// Key-path text shared by the registry implementations. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The names of a key path; empty names (doubled or outer separators) are dropped.
std::vector<std::string> splitKeyPath(std::string_view path);
// The first `count` names joined with '\'.
std::string joinKeyPath(const std::vector<std::string>& names, std::size_t count);

}  // namespace platform

// Key paths as both registries spell them: names between '\' or '/', compared without regard
// to ASCII case, and the 32-bit view's redirection of the machine's SOFTWARE key.
#include "platform/registry_key_path.h"

#include "platform/registry.h"

namespace platform {

// Folds ASCII letters only, as SQLite's NOCASE does, so the bytes of any other letter must match
// exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> splitKeyPath(std::string_view path) {
  std::vector<std::string> names;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      // An empty `current` means a leading or doubled separator: "\SOFTWARE//X" gives "SOFTWARE"
      // and "X".
      if (!current.empty()) names.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) names.push_back(std::move(current));
  return names;
}

// `count` must not exceed names.size(); 0 gives an empty path.
std::string joinKeyPath(const std::vector<std::string>& names, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '\\';
    path += names[i];
  }
  return path;
}

std::string storedKeyPath(const RegistryKeyPath& key) {
  std::vector<std::string> names = splitKeyPath(key.path);
  // A path that already names WOW6432Node is left alone, so a stored path passed in again does not
  // change; "software/X" becomes "software\WOW6432Node\X".
  const bool redirected = key.root == RegistryRoot::LocalMachine && key.view == RegistryView::Registry32 &&
                          !names.empty() && equalsIgnoringCase(names[0], "SOFTWARE") &&
                          !(names.size() > 1 && equalsIgnoringCase(names[1], "WOW6432Node"));
  if (redirected) names.insert(names.begin() + 1, "WOW6432Node");
  // Rejoining settles the separators even without redirection; the hive compares whole paths as
  // text and relies on that.
  return joinKeyPath(names, names.size());
}

}  // namespace platform

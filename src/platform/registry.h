// The registry: two hives (the machine's and the current user's) of keys holding string and
// multi-string values, addressed by Windows-like key paths ("SOFTWARE\Corvane\Downloader2.5.0";
// '\' or '/' between names; names compared without regard to ASCII case).
// As for the original 32-bit program, machine paths under SOFTWARE are seen through the
// 32-bit view (SOFTWARE\WOW6432Node\...) unless the 64-bit view is asked for.
// Where the hives live is the setting WAYLOFT_REGISTRY_DIR. Every call opens the hive and
// is safe from any thread and from several processes at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

enum class RegistryView {
  Registry32,  // what a 32-bit process sees: the default
  Registry64,
};

struct RegistryKeyPath {
  RegistryRoot root;
  std::string path;
  RegistryView view = RegistryView::Registry32;
};

// The path stored in the hive for a key seen through its view, in the key's own spelling:
// the 32-bit view of a machine path "SOFTWARE\X" is "SOFTWARE\WOW6432Node\X".
std::string storedKeyPath(const RegistryKeyPath& key);

bool registryKeyExists(const RegistryKeyPath& key);

// Absent when the key or the value does not exist, the value is not a string, or the hive
// cannot be read.
std::optional<std::string> readRegistryString(const RegistryKeyPath& key, std::string_view valueName);
std::optional<std::vector<std::string>> readRegistryMultiString(const RegistryKeyPath& key,
                                                                std::string_view valueName);

// Create the key (and its parents) when missing. False when the hive cannot be written.
[[nodiscard]] bool writeRegistryString(const RegistryKeyPath& key, std::string_view valueName, std::string_view text);
[[nodiscard]] bool writeRegistryMultiString(const RegistryKeyPath& key, std::string_view valueName,
                                            const std::vector<std::string>& texts);

// Reads a string value and writes what `change` makes of it, as one step that no other
// thread or process can split: two processes raising a counter lose no update.
// `change` gets the current text (absent when missing) and returns the new one, or absent
// to leave the value as it is. False when the hive cannot be written.
[[nodiscard]] bool updateRegistryString(
    const RegistryKeyPath& key, std::string_view valueName,
    const std::function<std::optional<std::string>(std::optional<std::string>)>& change);

// False also when there was nothing to delete.
bool deleteRegistryValue(const RegistryKeyPath& key, std::string_view valueName);
// Removes the key with its values and subkeys.
bool deleteRegistryKey(const RegistryKeyPath& key);

}  // namespace platform

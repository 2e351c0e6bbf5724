// The system registry. A 32-bit view asks the system for KEY_WOW64_32KEY, so a 64-bit build
// of the tests sees what the 32-bit program sees. A read-modify-write holds a named mutex of
// the user's session: the registry itself has no transactions across processes.
#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// Owns one open key and closes it at scope end; copying is off because two owners would close the
// same key twice. out() is for a single open call on an empty object, since a second would
// overwrite the first key unclosed.
class UniqueKey {
 public:
  UniqueKey() = default;
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  ~UniqueKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

HKEY rootOf(const RegistryKeyPath& key) {
  return key.root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// One of the two flags is always passed, so the view never depends on whether the calling program
// is 32-bit or 64-bit.
REGSAM viewOf(const RegistryKeyPath& key) {
  return key.view == RegistryView::Registry32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// Paths may be written with forward slashes, while the registry splits only at backslashes:
// "Software/Foo" opens Software\Foo.
std::wstring subKeyOf(const RegistryKeyPath& key) {
  std::wstring path = win::wide(key.path);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

bool openKey(const RegistryKeyPath& key, REGSAM access, UniqueKey& opened) {
  return RegOpenKeyExW(rootOf(key), subKeyOf(key).c_str(), 0, access | viewOf(key), opened.out()) == ERROR_SUCCESS;
}

bool createKey(const RegistryKeyPath& key, UniqueKey& created) {
  // Opens the key if it exists and otherwise creates it with any missing parents, so writers need
  // no separate step.
  return RegCreateKeyExW(rootOf(key), subKeyOf(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE | viewOf(key),
                         nullptr, created.out(), nullptr) == ERROR_SUCCESS;
}

// Gives the raw text, stored NULs included. A missing key, a missing value and a value of another
// type all come back as no value; REG_EXPAND_SZ does not pass for REG_SZ.
std::optional<std::wstring> readValue(const RegistryKeyPath& key, std::string_view valueName, DWORD wantedType) {
  UniqueKey opened;
  if (!openKey(key, KEY_QUERY_VALUE, opened)) return std::nullopt;
  const std::wstring name = win::wide(valueName);
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query has no buffer and only learns the type and the size in bytes; the second
  // fetches the data. If the value grows in between, the second fails and nothing is returned.
  if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
  if (type != wantedType) return std::nullopt;
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(data.data(), bytes / sizeof(wchar_t));
}

bool writeValue(const RegistryKeyPath& key, std::string_view valueName, DWORD type, const std::wstring& data) {
  UniqueKey created;
  if (!createKey(key, created)) return false;
  // The size is in bytes and counts the terminating NUL: "ab" is stored as 6 bytes.
  return RegSetValueExW(created.get(), win::wide(valueName).c_str(), 0, type,
                        reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A string value without the terminating NULs the system may store with it.
std::string stringOf(std::wstring data) {
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return win::utf8(data);
}

}  // namespace

// A key that exists but may not be opened for reading also counts as absent.
bool registryKeyExists(const RegistryKeyPath& key) {
  UniqueKey opened;
  return openKey(key, KEY_QUERY_VALUE, opened);
}

std::optional<std::string> readRegistryString(const RegistryKeyPath& key, std::string_view valueName) {
  auto data = readValue(key, valueName, REG_SZ);
  if (!data) return std::nullopt;
  return stringOf(std::move(*data));
}

std::optional<std::vector<std::string>> readRegistryMultiString(const RegistryKeyPath& key,
                                                                std::string_view valueName) {
  auto data = readValue(key, valueName, REG_MULTI_SZ);
  if (!data) return std::nullopt;
  // The list ends with an empty text, but texts inside it may be empty too (the system's pending
  // renames pair a deleted file with an empty target): the data's size ends the walk.
  std::wstring_view rest(*data);
  // Drops only the NUL that ends the list, keeping the one that ends the last text. "a\0\0b\0\0"
  // becomes "a\0\0b\0" and yields "a", "" and "b".
  if (rest.ends_with(std::wstring_view(L"\0\0", 2))) rest.remove_suffix(1);
  std::vector<std::string> texts;
  // A lone NUL is what an empty list is stored as; the walk below would take it for one empty
  // text.
  if (rest == std::wstring_view(L"\0", 1)) return texts;
  while (!rest.empty()) {
    const std::size_t end = rest.find(L'\0');
    texts.push_back(win::utf8(rest.substr(0, end)));
    // Data stored without a final NUL still yields its last text.
    if (end == std::wstring_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return texts;
}

bool writeRegistryString(const RegistryKeyPath& key, std::string_view valueName, std::string_view text) {
  return writeValue(key, valueName, REG_SZ, win::wide(text));
}

// Each text brings its own NUL: "a" and "b" become "a\0b\0" before the final one. An empty list
// stores just that final NUL.
bool writeRegistryMultiString(const RegistryKeyPath& key, std::string_view valueName,
                              const std::vector<std::string>& texts) {
  std::wstring data;
  for (const std::string& text : texts) {
    data += win::wide(text);
    data += L'\0';
  }
  // writeValue adds the final NUL that ends the list.
  return writeValue(key, valueName, REG_MULTI_SZ, data);
}

// change runs with the mutex held and gets no value if there is no readable string. Returning no
// value leaves the registry as it is and counts as success. Only updates made through this
// function exclude each other; writeRegistryString alone does not take the mutex.
bool updateRegistryString(const RegistryKeyPath& key, std::string_view valueName,
                          const std::function<std::optional<std::string>(std::optional<std::string>)>& change) {
  win::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, L"Local\\wayloft-registry-update"));
  if (!mutex) return false;
  const DWORD waited = WaitForSingleObject(mutex.get(), INFINITE);
  // An abandoned mutex means its last owner ended without releasing it; ownership still passes to
  // this thread, so the update goes on.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  bool written = true;
  if (const auto next = change(readRegistryString(key, valueName))) written = writeRegistryString(key, valueName, *next);
  ReleaseMutex(mutex.get());
  return written;
}

// Deleting a value that is not there returns false, just like a missing key.
bool deleteRegistryValue(const RegistryKeyPath& key, std::string_view valueName) {
  UniqueKey opened;
  if (!openKey(key, KEY_SET_VALUE, opened)) return false;
  return RegDeleteValueW(opened.get(), win::wide(valueName).c_str()) == ERROR_SUCCESS;
}

bool deleteRegistryKey(const RegistryKeyPath& key) {
  UniqueKey opened;
  if (!openKey(key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, opened)) return false;
  // With no subkey name this empties the opened key of its values and subkeys but leaves the key
  // itself, which the last call removes. A failure on the way can leave the tree partly deleted.
  if (RegDeleteTreeW(opened.get(), nullptr) != ERROR_SUCCESS) return false;
  const std::wstring path = subKeyOf(key);
  // This call goes by path from the root, so the view has to be named again; the key finally
  // disappears when the handle still open here is closed.
  return RegDeleteKeyExW(rootOf(key), path.c_str(), viewOf(key), 0) == ERROR_SUCCESS;
}

}  // namespace platform

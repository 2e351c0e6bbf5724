// The registry stand-in: each hive is an SQLite database of keys and values. Every call opens
// its hive afresh (cheap, and what makes it safe across processes); writers wait for each
// other through SQLite's locks, and a read-modify-write runs in one immediate transaction.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/registry.h"
#include "platform/registry_key_path.h"
#include "platform/special_folders.h"
#include "settings/settings.h"

namespace platform {
namespace {

// These numbers are stored in the type column, so changing one makes values already in a hive
// unreadable as their type.
constexpr int kTypeString = 1;       // REG_SZ
constexpr int kTypeMultiString = 7;  // REG_MULTI_SZ
constexpr int kBusyTimeoutMs = 10000;

// NOCASE on the columns makes both the primary keys and the `=` comparisons ignore ASCII case, so
// "Software" and "SOFTWARE" are one key. IF NOT EXISTS lets this run at every open.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS registry_values("
    " key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name));";

std::filesystem::path registryFolder() {
  std::string folder = settings::value(settings::Setting::RegistryDir);
  if (!folder.empty()) return folder;
  // A variable that is set but empty counts as unset and falls through to the home folder.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return std::filesystem::path(state) / "corvane" / "registry";
  }
  return std::filesystem::path(homeFolder()) / ".local" / "state" / "corvane" / "registry";
}

// One file per root, so a writer in one hive does not hold up the other.
std::filesystem::path hiveFile(RegistryRoot root) {
  return registryFolder() / (root == RegistryRoot::LocalMachine ? "machine.db" : "user.db");
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A prepared statement whose failure shows up late: if preparing fails, the binds do nothing and
// step() returns SQLITE_ERROR, so callers need to check only the result of step().
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK) statement_.reset(raw);
  }
  bool valid() const { return statement_ != nullptr; }
  Statement& bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so callers may bind a temporary
    // such as the result of joinKeyPath.
    if (statement_) sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int index, std::string_view bytes) {
    if (statement_) sqlite3_bind_blob(statement_.get(), index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int index, int number) {
    if (statement_) sqlite3_bind_int(statement_.get(), index, number);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return statement_ ? sqlite3_step(statement_.get()) : SQLITE_ERROR; }
  // The column readers need a preceding step() that returned SQLITE_ROW; unlike the binds, they do
  // not check for a missing statement.
  int columnInt(int column) { return sqlite3_column_int(statement_.get(), column); }
  std::string columnBytes(int column) {
    const void* data = sqlite3_column_blob(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // SQLite returns a null pointer for a zero-length blob, so an empty value comes back as an
    // empty string.
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
  }

 private:
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
};

// One connection to one hive, open for as long as the object lives. Any failure in the constructor
// leaves it false, and callers must test that before using it. Declare it before the transaction
// and statements that use it, so that it is destroyed last.
class Hive {
 public:
  enum class Mode { Read, Write };

  Hive(RegistryRoot root, Mode mode) {
    const std::filesystem::path file = hiveFile(root);
    // Read mode opens for writing too, because the schema below runs on every open. Without the
    // CREATE flag a missing hive fails to open, so reading never creates one.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == Mode::Write) {
      std::error_code error;
      std::filesystem::create_directories(file.parent_path(), error);
      if (error) return;
      ::chmod(file.parent_path().c_str(), 0700);
      flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // SQLite can hand back a connection even when opening failed, and it must still be closed; db_
    // therefore takes it before the result is checked.
    db_.reset(raw);
    if (opened != SQLITE_OK) {
      db_.reset();
      return;
    }
    // Set before the first SQL runs, so that the journal switch and the schema also wait for
    // another process's lock instead of failing at once.
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    if (mode == Mode::Write && !execute("PRAGMA journal_mode=WAL;")) {
      db_.reset();
      return;
    }
    if (!execute(kSchema)) db_.reset();
  }

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* get() const { return db_.get(); }

  bool execute(const char* sql) { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  std::unique_ptr<sqlite3, DatabaseCloser> db_;
};

// Rolls back unless committed, so every early return leaves the hive as it was.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what is read inside the transaction cannot be
  // changed by another writer before the write. If the lock is not obtained within the busy
  // timeout, begun() is false.
  explicit Transaction(Hive& hive) : hive_(hive), open_(hive.execute("BEGIN IMMEDIATE;")) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (open_) hive_.execute("ROLLBACK;");
  }
  bool begun() const { return open_; }
  bool commit() {
    if (!open_) return false;
    // Cleared first so that the destructor does not roll back again; a failed COMMIT can leave the
    // transaction open, hence the explicit ROLLBACK here.
    open_ = false;
    if (hive_.execute("COMMIT;")) return true;
    hive_.execute("ROLLBACK;");
    return false;
  }

 private:
  Hive& hive_;
  bool open_;
};

struct StoredValue {
  int type;
  std::string data;
};

// `key` must be a stored path (storedKeyPath). A missing row and a failed query both give an
// absent result.
std::optional<StoredValue> selectValue(Hive& hive, const std::string& key, std::string_view name) {
  Statement select(hive.get(), "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2;");
  select.bind(1, key).bind(2, name);
  if (select.step() != SQLITE_ROW) return std::nullopt;
  return StoredValue{select.columnInt(0), select.columnBytes(1)};
}

// Inserts a row for each prefix: "SOFTWARE\WOW6432Node\X" adds "SOFTWARE", "SOFTWARE\WOW6432Node"
// and the full path, so registryKeyExists finds the parents as well. Rows already there are
// ignored and keep their spelling. An empty key inserts nothing and succeeds.
bool insertKeyWithParents(Hive& hive, const std::string& key) {
  const std::vector<std::string> names = splitKeyPath(key);
  for (std::size_t depth = 1; depth <= names.size(); ++depth) {
    Statement insert(hive.get(), "INSERT OR IGNORE INTO registry_keys(path) VALUES (?1);");
    insert.bind(1, joinKeyPath(names, depth));
    if (insert.step() != SQLITE_DONE) return false;
  }
  return true;
}

// Needs the caller's transaction, since key rows and value row are separate statements.
// Overwriting replaces type and data, while the key and name keep the spelling of their first
// write.
bool storeValue(Hive& hive, const std::string& key, std::string_view name, int type, std::string_view data) {
  if (!insertKeyWithParents(hive, key)) return false;
  Statement upsert(hive.get(),
                   "INSERT INTO registry_values(key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data;");
  upsert.bind(1, key).bind(2, name).bind(3, type).bindBlob(4, data);
  return upsert.step() == SQLITE_DONE;
}

bool writeValue(const RegistryKeyPath& key, std::string_view name, int type, std::string_view data) {
  Hive hive(key.root, Hive::Mode::Write);
  if (!hive) return false;
  Transaction transaction(hive);
  if (!transaction.begun()) return false;
  // Leaving here rolls back, so key rows inserted before a failed value write do not stay.
  if (!storeValue(hive, storedKeyPath(key), name, type, data)) return false;
  return transaction.commit();
}

std::optional<StoredValue> readValue(const RegistryKeyPath& key, std::string_view name) {
  Hive hive(key.root, Hive::Mode::Read);
  if (!hive) return std::nullopt;
  return selectValue(hive, storedKeyPath(key), name);
}

}  // namespace

bool registryKeyExists(const RegistryKeyPath& key) {
  const std::string path = storedKeyPath(key);
  // Answered before opening, so the root exists even when its hive file does not.
  if (path.empty()) return true;  // the hive's root
  Hive hive(key.root, Hive::Mode::Read);
  if (!hive) return false;
  Statement select(hive.get(), "SELECT 1 FROM registry_keys WHERE path = ?1;");
  select.bind(1, path);
  return select.step() == SQLITE_ROW;
}

std::optional<std::string> readRegistryString(const RegistryKeyPath& key, std::string_view valueName) {
  auto value = readValue(key, valueName);
  // There is no conversion between types: a multi-string read as a string is absent, and the other
  // way round.
  if (!value || value->type != kTypeString) return std::nullopt;
  return std::move(value->data);
}

std::optional<std::vector<std::string>> readRegistryMultiString(const RegistryKeyPath& key,
                                                                std::string_view valueName) {
  auto value = readValue(key, valueName);
  if (!value || value->type != kTypeMultiString) return std::nullopt;
  // Stored as each text followed by a NUL, as the system keeps such lists.
  std::vector<std::string> texts;
  std::size_t start = 0;
  // For the bytes "a", NUL, "b", NUL the texts end at 1 and 3, `start` goes 0, 2, 4, and 4 equals
  // the size, so the result is "a" and "b". Empty texts in the list are kept, and empty data gives
  // an empty list.
  while (start < value->data.size()) {
    const std::size_t end = value->data.find('\0', start);
    // A last text without its NUL is still taken.
    if (end == std::string::npos) {
      texts.push_back(value->data.substr(start));
      break;
    }
    texts.push_back(value->data.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

bool writeRegistryString(const RegistryKeyPath& key, std::string_view valueName, std::string_view text) {
  return writeValue(key, valueName, kTypeString, text);
}

bool writeRegistryMultiString(const RegistryKeyPath& key, std::string_view valueName,
                              const std::vector<std::string>& texts) {
  // The NUL is the only separator, so a text that itself contains one reads back as two.
  std::string data;
  for (const std::string& text : texts) {
    data += text;
    data += '\0';
  }
  return writeValue(key, valueName, kTypeMultiString, data);
}

// The read, `change` and the write share one transaction on one connection. `change` runs while
// the hive's write lock is held: keep it short, and do not write to the same hive from it, as that
// opens a second connection which waits out the busy timeout and fails.
bool updateRegistryString(const RegistryKeyPath& key, std::string_view valueName,
                          const std::function<std::optional<std::string>(std::optional<std::string>)>& change) {
  Hive hive(key.root, Hive::Mode::Write);
  if (!hive) return false;
  Transaction transaction(hive);
  if (!transaction.begun()) return false;
  const std::string path = storedKeyPath(key);
  std::optional<std::string> current;
  // A value of another type is passed to `change` as absent; a text returned then replaces it as a
  // string.
  if (auto stored = selectValue(hive, path, valueName); stored && stored->type == kTypeString) {
    current = std::move(stored->data);
  }
  const std::optional<std::string> next = change(std::move(current));
  // Nothing was written, so the rollback on leaving only releases the lock.
  if (!next) return true;
  if (!storeValue(hive, path, valueName, kTypeString, *next)) return false;
  return transaction.commit();
}

bool deleteRegistryValue(const RegistryKeyPath& key, std::string_view valueName) {
  Hive hive(key.root, Hive::Mode::Write);
  if (!hive) return false;
  Statement remove(hive.get(), "DELETE FROM registry_values WHERE key = ?1 AND name = ?2;");
  remove.bind(1, storedKeyPath(key)).bind(2, valueName);
  // sqlite3_changes tells a deleted row from a DELETE that matched nothing. The key itself stays,
  // even when this was its last value.
  return remove.step() == SQLITE_DONE && sqlite3_changes(hive.get()) > 0;
}

bool deleteRegistryKey(const RegistryKeyPath& key) {
  const std::string path = storedKeyPath(key);
  // An empty path is the hive's root, which is not deletable.
  if (path.empty()) return false;
  Hive hive(key.root, Hive::Mode::Write);
  if (!hive) return false;
  Transaction transaction(hive);
  if (!transaction.begun()) return false;
  // The key and everything below it; '\' cannot appear in a name, so the prefix is exact.
  const std::string below = path + "\\";
  // With the path "A\B" the prefix is "A\B\", which matches "A\B\C" but not "A\BC". substr has no
  // collation of its own, so NOCASE is given explicitly.
  Statement values(hive.get(),
                   "DELETE FROM registry_values WHERE key = ?1 OR substr(key, 1, length(?2)) = ?2 COLLATE NOCASE;");
  values.bind(1, path).bind(2, below);
  Statement keys(hive.get(),
                 "DELETE FROM registry_keys WHERE path = ?1 OR substr(path, 1, length(?2)) = ?2 COLLATE NOCASE;");
  keys.bind(1, path).bind(2, below);
  // The order matters: sqlite3_changes below reports the last DELETE, so the keys must go second
  // for it to tell whether the key existed.
  if (values.step() != SQLITE_DONE || keys.step() != SQLITE_DONE) return false;
  if (sqlite3_changes(hive.get()) == 0) return false;
  return transaction.commit();
}

}  // namespace platform

#include "engine/prefs/Preferences.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/prefs/MoveAside.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the table changes shape; a file with any other number is not ours to read.
constexpr int kFormatVersion = 1;
// A second game instance or a backup tool may hold the file briefly; wait a little, not a frame's worth.
constexpr int kBusyTimeoutMs = 250;

// Keys and strings are stored as BLOBs so any bytes (invalid UTF-8, NULs) come back unchanged.
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs("
    "key BLOB PRIMARY KEY NOT NULL, "
    "int_value INTEGER, "
    "text_value BLOB, "
    "CHECK (typeof(key) = 'blob'), "
    "CHECK ((int_value IS NULL) <> (text_value IS NULL)), "
    "CHECK (int_value IS NULL OR (typeof(int_value) = 'integer' "
    "AND int_value BETWEEN -2147483648 AND 2147483647)), "
    "CHECK (text_value IS NULL OR typeof(text_value) = 'blob'))";

// What went wrong with an existing file decides what we may do with it.
enum class Trouble {
  None,
  Corrupt,   // unopenable, not a database, damaged or not our schema: move it aside
  ReadOnly,  // we lack the rights to write it (or to set up reading it): leave it, stay in memory
  Busy,      // someone else holds it: leave it alone, stay in memory
};

struct Problem {
  Trouble trouble = Trouble::None;
  std::string reason;
  int code = SQLITE_OK;
  explicit operator bool() const { return trouble != Trouble::None; }
};

Trouble TroubleFor(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT: return Trouble::Busy;
    case SQLITE_READONLY: return Trouble::ReadOnly;
    default: return Trouble::Corrupt;
  }
}

// SQLite's message, plus the OS error behind an I/O failure when SQLite kept it: "disk I/O
// error" alone does not tell a full disk from a folder in place of the file.
std::string ErrorText(sqlite3* db) {
  if (db == nullptr) return "out of memory";
  std::string text = sqlite3_errmsg(db);
  const int primary = sqlite3_errcode(db) & 0xff;
  const int systemError = sqlite3_system_errno(db);
  if (systemError != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
    text += ": " + std::generic_category().message(systemError);
  }
  return text;
}

// One prepared statement; every value goes in through bound parameters.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : _db(db) {
    _rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr);
    if (_rc != SQLITE_OK) Remember();
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool failed() const { return _failed; }
  int code() const { return _rc; }
  const std::string& error() const { return _error; }

  void BindBytes(int index, std::string_view bytes) {
    if (_failed) return;
    // A null pointer would bind NULL rather than an empty blob.
    Check(sqlite3_bind_blob64(_stmt, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                              SQLITE_TRANSIENT));
  }
  void BindInt(int index, int value) {
    if (!_failed) Check(sqlite3_bind_int(_stmt, index, value));
  }
  void BindNull(int index) {
    if (!_failed) Check(sqlite3_bind_null(_stmt, index));
  }

  /// True while a row is available; false at the end or on failure (see failed()).
  bool Step() {
    if (_failed) return false;
    _rc = sqlite3_step(_stmt);
    if (_rc == SQLITE_ROW) return true;
    if (_rc != SQLITE_DONE) Remember();
    return false;
  }
  /// Runs a statement that returns no rows we care about; false on failure.
  bool Run() {
    while (Step()) {
    }
    return !_failed;
  }
  void Reset() {
    if (_failed) return;
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
  }

  int Type(int column) const { return sqlite3_column_type(_stmt, column); }
  sqlite3_int64 Int(int column) const { return sqlite3_column_int64(_stmt, column); }
  std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(_stmt, column);
    int size = sqlite3_column_bytes(_stmt, column);
    if (data == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
  }

 private:
  void Check(int rc) {
    if (rc == SQLITE_OK) return;
    _rc = rc;
    Remember();
  }
  void Remember() {
    _failed = true;
    _error = ErrorText(_db);
  }

  sqlite3* _db;
  sqlite3_stmt* _stmt = nullptr;
  int _rc = SQLITE_OK;
  bool _failed = false;
  std::string _error;
};

Problem FromStatement(const Statement& statement, std::string_view doing) {
  return {TroubleFor(statement.code()), fmt::format("{}: {}", doing, statement.error()), statement.code()};
}

// Runs a one-row pragma and returns its first column as an integer.
Problem QueryInt(sqlite3* db, std::string_view sql, sqlite3_int64& out, std::string_view doing) {
  Statement statement(db, sql);
  if (statement.Step()) {
    out = statement.Int(0);
    statement.Run();
  }
  if (statement.failed()) return FromStatement(statement, doing);
  return {};
}

// WAL so a flush appends to the log and a reader never sees half of it; a kill mid-write leaves
// an uncommitted tail that the next open discards. synchronous=FULL fsyncs the log at every
// commit, so once Save() returns, that flush survives not only the process being killed but a
// power cut too (NORMAL would stay consistent but could roll back several recent flushes). Saves
// are rare (menus, level end), so one fsync each costs nothing the player notices.
Problem Configure(sqlite3* db) {
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  Statement journal(db, "PRAGMA journal_mode=WAL");
  std::string mode;
  if (journal.Step()) {
    mode = journal.Bytes(0);
    journal.Run();
  }
  if (journal.failed()) return FromStatement(journal, "cannot switch to WAL");
  if (mode != "wal") return {Trouble::Corrupt, fmt::format("journal mode stays '{}'", mode)};
  Statement synchronous(db, "PRAGMA synchronous=FULL");
  if (!synchronous.Run()) return FromStatement(synchronous, "cannot set synchronous");
  return {};
}

Problem CheckSchema(sqlite3* db) {
  struct Column {
    std::string_view name, type;
    int pk;
  };
  static constexpr Column kColumns[] = {
      {"key", "BLOB", 1}, {"int_value", "INTEGER", 0}, {"text_value", "BLOB", 0}};
  Statement info(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
  size_t count = 0;
  bool matches = true;
  while (info.Step()) {
    if (count >= std::size(kColumns) || info.Bytes(0) != kColumns[count].name ||
        info.Bytes(1) != kColumns[count].type || info.Int(2) != kColumns[count].pk) {
      matches = false;
    }
    ++count;
  }
  if (info.failed()) return FromStatement(info, "cannot read the schema");
  if (count == 0) return {Trouble::Corrupt, "no prefs table"};
  if (!matches || count != std::size(kColumns)) return {Trouble::Corrupt, "unexpected prefs table columns"};
  return {};
}

Problem QuickCheck(sqlite3* db) {
  // A few findings are enough to name the damage in one log line.
  Statement check(db, "PRAGMA quick_check(3)");
  std::string findings;
  while (check.Step()) {
    if (!findings.empty()) findings += "; ";
    findings += check.Bytes(0);
  }
  if (check.failed()) return FromStatement(check, "quick_check failed");
  if (findings != "ok") {
    std::replace(findings.begin(), findings.end(), '\n', ' ');
    return {Trouble::Corrupt, fmt::format("quick_check reports '{}'", findings)};
  }
  return {};
}

// Runs a statement without parameters or rows (BEGIN, COMMIT, DDL).
Problem Exec(sqlite3* db, std::string_view sql) {
  Statement statement(db, sql);
  if (statement.Run()) return {};
  return {TroubleFor(statement.code()), statement.error()};
}

// A file with no tables and no version holds nothing: one we just created, or one whose creator
// was stopped before the table went in. It is adopted, not treated as damage.
Problem IsBlank(sqlite3* db, bool& blank) {
  sqlite3_int64 tables = 0, version = 0;
  if (Problem problem = QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables, "cannot read the schema")) {
    return problem;
  }
  if (Problem problem = QueryInt(db, "PRAGMA user_version", version, "cannot read the format version")) {
    return problem;
  }
  blank = tables == 0 && version == 0;
  return {};
}

// Puts our table into a blank file. Table and version commit together, never half a schema.
Problem CreateSchema(sqlite3* db) {
  if (Problem problem = Exec(db, "BEGIN IMMEDIATE")) return problem;
  bool blank = false;
  Problem problem = IsBlank(db, blank);
  // Another instance may have won the race to create it; then there is nothing to add.
  if (!problem && blank) problem = Exec(db, kCreateTable);
  if (!problem && blank) problem = Exec(db, "PRAGMA user_version = 1");
  if (!problem) problem = Exec(db, "COMMIT");
  if (problem && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  return problem;
}

using ValueMap = std::map<std::string, std::variant<int, std::string>, std::less<>>;

Problem LoadValues(sqlite3* db, ValueMap& values) {
  Statement rows(db, "SELECT key, int_value, text_value FROM prefs");
  while (rows.Step()) {
    std::string key = rows.Bytes(0);
    const int intType = rows.Type(1);
    const int textType = rows.Type(2);
    if (intType == SQLITE_INTEGER && textType == SQLITE_NULL && rows.Int(1) >= INT_MIN && rows.Int(1) <= INT_MAX) {
      values[std::move(key)] = static_cast<int>(rows.Int(1));
    } else if (intType == SQLITE_NULL && textType != SQLITE_NULL) {
      values[std::move(key)] = rows.Bytes(2);
    } else {
      return {Trouble::Corrupt, "a row holds no valid value"};
    }
  }
  if (rows.failed()) return FromStatement(rows, "cannot read the values");
  return {};
}

// "file:" URI for a path, escaping what a URI parser would otherwise read as syntax.
std::string FileUri(const fs::path& path, std::string_view query) {
  std::string uri = "file:";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) != 0 || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?" + std::string(query);
}

class Connection {
 public:
  Connection() = default;
  ~Connection() { sqlite3_close(db); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* db = nullptr;
};

// Checks an existing file is one of ours and intact, and reads every value into `values`, on a
// read-only connection: a file we end up moving aside keeps the bytes it had, -wal included.
Problem Inspect(const fs::path& path, bool immutable, ValueMap& values) {
  Connection connection;
  const std::string name = immutable ? FileUri(path, "immutable=1") : path.string();
  const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
  if (sqlite3_open_v2(name.c_str(), &connection.db, flags, nullptr) != SQLITE_OK) {
    return {Trouble::Corrupt,
            fmt::format("cannot be opened: {}", ErrorText(connection.db)),
            connection.db ? sqlite3_extended_errcode(connection.db) : SQLITE_NOMEM};
  }
  sqlite3* db = connection.db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The first read of the header: this is where a file that is not a database shows itself.
  sqlite3_int64 pages = 0;
  if (Problem problem = QueryInt(db, "PRAGMA page_count", pages, "cannot read the file")) {
    // A WAL file in a folder we may not write cannot get its -shm; read it as a frozen snapshot
    // instead, which is sound as long as there is no -wal holding newer pages.
    std::error_code ec;
    const int primary = problem.code & 0xff;
    if (!immutable && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) &&
        !fs::exists(fs::path(path.native() + "-wal"), ec) &&
        !Inspect(path, true, values)) {
      return {};
    }
    values.clear();
    return problem;
  }
  bool blank = false;
  if (Problem problem = IsBlank(db, blank)) return problem;
  if (blank) return {};
  sqlite3_int64 version = 0;
  if (Problem problem = QueryInt(db, "PRAGMA user_version", version, "cannot read the format version")) {
    return problem;
  }
  if (version != kFormatVersion) {
    return {Trouble::Corrupt, fmt::format("format version {}, expected {}", version, kFormatVersion)};
  }
  if (Problem problem = CheckSchema(db)) return problem;
  if (Problem problem = QuickCheck(db)) return problem;
  return LoadValues(db, values);
}

// Opens the connection flushes go through, creating the file and its table when needed.
// On failure `db` may still be open; the caller closes it.
Problem OpenForWriting(const fs::path& path, bool create, sqlite3*& db) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    return {Trouble::Corrupt, fmt::format("cannot be opened: {}", ErrorText(db))};
  }
  sqlite3_extended_result_codes(db, 1);
  // SQLite quietly falls back to reading a file it may not write.
  if (sqlite3_db_readonly(db, "main") == 1) return {Trouble::ReadOnly, "the file is read-only"};
  if (Problem problem = Configure(db)) return problem;
  bool blank = false;
  if (Problem problem = IsBlank(db, blank)) return problem;
  if (blank) return CreateSchema(db);
  return {};
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : _path(std::move(file)) {
  if (!_path.empty()) Open();
}

Preferences::~Preferences() {
  if (_db != nullptr && (_clearFile || !_dirty.empty())) Save();
  CloseDb();
}

std::filesystem::path Preferences::DefaultPath() {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string fromPasswd;
    if (home == nullptr || *home == '\0') {
      passwd entry{};
      passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
          found->pw_dir != nullptr) {
        fromPasswd = found->pw_dir;
      }
      home = fromPasswd.c_str();
    }
    if (*home != '\0') base = fs::path(home) / ".local" / "share";
  }
  if (base.empty()) return "prefs.sqlite3";
  fs::path folder = base / "whirl-arena";
  std::error_code ignored;  // an uncreatable folder shows up as a store that cannot be created
  fs::create_directories(folder, ignored);
  return folder / "prefs.sqlite3";
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  return value != nullptr ? *value : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = _values.find(key);
  if (it != _values.end()) {
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Preferences::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void Preferences::DeleteKey(std::string_view key) {
  auto it = _values.find(key);
  if (it == _values.end()) return;
  _dirty.insert(it->first);
  _values.erase(it);
}

void Preferences::DeleteAll() {
  _values.clear();
  _dirty.clear();
  _clearFile = true;
}

void Preferences::Set(std::string_view key, Value value) {
  auto it = _values.find(key);
  if (it != _values.end()) {
    if (it->second == value) return;  // unchanged keys cost nothing at the next flush
    it->second = std::move(value);
    _dirty.insert(it->first);
    return;
  }
  auto inserted = _values.emplace(std::string(key), std::move(value)).first;
  _dirty.insert(inserted->first);
}

namespace {
std::function<void(const std::filesystem::path&)>& AfterFlushHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}
}  // namespace

void Preferences::SetAfterFlush(std::function<void(const std::filesystem::path&)> hook) {
  AfterFlushHook() = std::move(hook);
}

bool Preferences::Save() {
  if (_path.empty()) return true;
  if (_db == nullptr) {
    Fail(_memoryOnlyReason);
    return false;
  }
  if (_clearFile || !_dirty.empty()) {
    std::string error = Flush();
    if (!error.empty()) {
      Fail(fmt::format("Could not save preferences to '{}' ({}); the changes stay pending", _path.string(), error));
      return false;
    }
    _dirty.clear();
    _clearFile = false;
    if (const auto& hook = AfterFlushHook()) hook(_path);
  }
  _lastError.clear();
  _lastLogged.clear();
  return true;
}

std::string Preferences::Flush() {
  // Never build on a transaction a failed rollback left open: start from the file as committed.
  if (sqlite3_get_autocommit(_db) == 0) Exec(_db, "ROLLBACK");
  Problem problem = Exec(_db, "BEGIN IMMEDIATE");
  if (problem) return problem.reason;
  if (_clearFile) problem = Exec(_db, "DELETE FROM prefs");
  if (!problem) {
    Statement upsert(_db,
                     "INSERT INTO prefs(key, int_value, text_value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, "
                     "text_value = excluded.text_value");
    Statement erase(_db, "DELETE FROM prefs WHERE key = ?1");
    for (const std::string& key : _dirty) {
      auto it = _values.find(key);
      Statement& statement = it == _values.end() ? erase : upsert;
      statement.Reset();
      statement.BindBytes(1, key);
      if (it != _values.end()) {
        if (const int* number = std::get_if<int>(&it->second)) {
          statement.BindInt(2, *number);
          statement.BindNull(3);
        } else {
          statement.BindNull(2);
          statement.BindBytes(3, std::get<std::string>(it->second));
        }
      }
      if (!statement.Run()) {
        problem = {Trouble::Corrupt, statement.error()};
        break;
      }
    }
  }
  if (!problem) problem = Exec(_db, "COMMIT");
  // SQLite may already have rolled back after an I/O error; otherwise undo the whole flush.
  if (problem && sqlite3_get_autocommit(_db) == 0) Exec(_db, "ROLLBACK");
  if (!problem) return {};
  return problem.reason.empty() ? std::string("unknown error") : problem.reason;
}

void Preferences::Open() {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(_path, ec).type();
  bool fresh = ec || type == fs::file_type::not_found || type == fs::file_type::none;
  if (!fresh) {
    if (const Problem problem = Inspect(_path, false, _values)) {
      _values.clear();
      // Nothing says the file is damaged when it is merely locked or not ours to read.
      if (problem.trouble == Trouble::Busy || problem.trouble == Trouble::ReadOnly) {
        StayInMemory(fmt::format("Preferences file '{}' cannot be read ({}); using defaults, changes stay in "
                                 "memory this session",
                                 _path.string(), problem.reason));
        return;
      }
      std::error_code moveError;
      const std::optional<fs::path> aside = MoveAside(_path, moveError);
      if (!aside) {
        StayInMemory(fmt::format("Preferences file '{}' is unusable ({}) and could not be moved aside ({}); using "
                                 "defaults, changes stay in memory this session",
                                 _path.string(), problem.reason, moveError.message()));
        return;
      }
      Fail(fmt::format("Preferences file '{}' is unusable ({}); moved it to '{}' and starting from defaults",
                       _path.string(), problem.reason, aside->string()));
      fresh = true;
    }
  }
  const Problem problem = OpenForWriting(_path, fresh, _db);
  if (!problem) return;
  CloseDb();
  if (fresh) {
    StayInMemory(fmt::format("Cannot create preferences file '{}' ({}); changes stay in memory this session",
                             _path.string(), problem.reason));
  } else {
    StayInMemory(fmt::format("Preferences file '{}' cannot be written ({}); using its saved values, changes stay "
                             "in memory this session",
                             _path.string(), problem.reason));
  }
}

void Preferences::StayInMemory(std::string reason) {
  _memoryOnlyReason = reason;
  Fail(std::move(reason));
}

void Preferences::CloseDb() {
  if (_db == nullptr) return;
  sqlite3_close(_db);
  _db = nullptr;
}

void Preferences::Fail(std::string message) {
  if (message != _lastLogged) {
    Log::Error(message);
    _lastLogged = message;
  }
  _lastError = std::move(message);
}

}  // namespace engine

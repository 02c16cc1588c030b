#include "engine/prefs/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/core.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/prefs/MoveAside.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the table changes shape. 1 stored keys and texts as BLOBs; 2 stores them as
// TEXT when they are valid UTF-8 (so the sqlite3 shell finds "Coin"), as BLOBs only otherwise.
// A version 1 file is read as it is and rewritten as version 2 the first time it is opened for
// writing. A higher number was written by a newer game: it is read if its table still looks like
// ours, and never written, moved or upgraded down; any other number is not ours to read.
constexpr int kFormatVersion = 2;
constexpr int kOldBlobFormatVersion = 1;
// A second game instance or a backup tool may hold the file briefly; wait a little, not a frame's worth.
constexpr int kBusyTimeoutMs = 250;

// Keys and strings are TEXT when they are valid UTF-8 without NULs, BLOBs otherwise, so any
// bytes come back unchanged and plain names stay readable (and queryable) in the file.
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs("
    "key TEXT PRIMARY KEY NOT NULL, "
    "int_value INTEGER, "
    "text_value TEXT, "
    "CHECK (typeof(key) IN ('text', 'blob')), "
    "CHECK ((int_value IS NULL) <> (text_value IS NULL)), "
    "CHECK (int_value IS NULL OR (typeof(int_value) = 'integer' "
    "AND int_value BETWEEN -2147483648 AND 2147483647)), "
    "CHECK (text_value IS NULL OR typeof(text_value) IN ('text', 'blob')))";

// What went wrong with an existing file decides what we may do with it.
enum class Trouble {
  None,
  Corrupt,  // SQLite says it is not a database or damaged, or it is not our schema: move it aside
  Io,       // no space, no rights, locked, out of memory...: the file may be fine, leave it be
  Newer,    // written by a newer version of the game: keep it exactly as it is, write nothing
};

struct Problem {
  Trouble trouble = Trouble::None;
  std::string reason;
  int code = SQLITE_OK;
  explicit operator bool() const { return trouble != Trouble::None; }
};

// Only SQLite's own verdict on the bytes makes a file damaged; every other failure (a full disk,
// a missing -shm, a permission, a lock) says nothing about what the file holds.
Trouble TroubleFor(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return Trouble::Corrupt;
    default: return Trouble::Io;
  }
}

// Valid UTF-8 without NULs goes in as TEXT; anything else as a BLOB.
bool IsPlainText(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t point = 0;
    if ((c & 0xE0) == 0xC0) length = 2, point = c & 0x1Fu;
    else if ((c & 0xF0) == 0xE0) length = 3, point = c & 0x0Fu;
    else if ((c & 0xF8) == 0xF0) length = 4, point = c & 0x07u;
    else return false;
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and points past Unicode are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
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
    // A null pointer would bind NULL rather than an empty value.
    const char* data = bytes.empty() ? "" : bytes.data();
    if (IsPlainText(bytes)) {
      Check(sqlite3_bind_text64(_stmt, index, data, bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    } else {
      Check(sqlite3_bind_blob64(_stmt, index, data, bytes.size(), SQLITE_TRANSIENT));
    }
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

Problem CheckSchema(sqlite3* db, sqlite3_int64 version) {
  struct Column {
    std::string_view name, type;
    int pk;
  };
  static constexpr Column kColumns[] = {
      {"key", "TEXT", 1}, {"int_value", "INTEGER", 0}, {"text_value", "TEXT", 0}};
  static constexpr Column kOldColumns[] = {
      {"key", "BLOB", 1}, {"int_value", "INTEGER", 0}, {"text_value", "BLOB", 0}};
  const Column* expected = version == kOldBlobFormatVersion ? kOldColumns : kColumns;
  Statement info(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
  size_t count = 0;
  bool matches = true;
  while (info.Step()) {
    if (count >= std::size(kColumns) || info.Bytes(0) != expected[count].name ||
        info.Bytes(1) != expected[count].type || info.Int(2) != expected[count].pk) {
      matches = false;
    }
    ++count;
  }
  if (info.failed()) return FromStatement(info, "cannot read the schema");
  if (count == 0) return {Trouble::Corrupt, "no prefs table"};
  if (!matches || count != std::size(kColumns)) return {Trouble::Corrupt, "unexpected prefs table columns"};
  return {};
}

Problem IntegrityCheck(sqlite3* db) {
  // A few findings are enough to name the damage in one log line.
  Statement check(db, "PRAGMA integrity_check(3)");
  std::string findings;
  while (check.Step()) {
    if (!findings.empty()) findings += "; ";
    findings += check.Bytes(0);
  }
  if (check.failed()) return FromStatement(check, "integrity_check failed");
  if (findings != "ok") {
    std::replace(findings.begin(), findings.end(), '\n', ' ');
    return {Trouble::Corrupt, fmt::format("integrity_check reports '{}'", findings)};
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
  if (!problem && blank) problem = Exec(db, fmt::format("PRAGMA user_version = {}", kFormatVersion));
  if (!problem) problem = Exec(db, "COMMIT");
  if (problem && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  return problem;
}

// A key as a log line can show it: control bytes and non-ASCII escaped, long keys cut short.
std::string Printable(std::string_view key) {
  std::string out;
  for (unsigned char c : key.substr(0, 48)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') out += static_cast<char>(c);
    else out += fmt::format("\\x{:02x}", c);
  }
  if (key.size() > 48) out += "...";
  return out;
}

using ValueMap = std::map<std::string, std::variant<int, std::string>, std::less<>>;

// Reads every row, one key at a time: a row whose value is not one we write (a REAL, a number
// past 32 bits, both columns empty or both set, a key that is neither text nor bytes) is left
// out, so that key alone falls back to its default. Each such row is named in `badRows`.
struct BadRow {
  std::optional<std::string> key;  // none when the key itself is not a name
  std::string what;
};

Problem LoadValues(sqlite3* db, ValueMap& values, std::vector<BadRow>& badRows) {
  Statement rows(db, "SELECT key, int_value, text_value FROM prefs");
  while (rows.Step()) {
    std::string key = rows.Bytes(0);
    const int keyType = rows.Type(0);
    const int intType = rows.Type(1);
    const int textType = rows.Type(2);
    const bool textual = textType == SQLITE_TEXT || textType == SQLITE_BLOB;
    if (keyType != SQLITE_TEXT && keyType != SQLITE_BLOB) {
      badRows.push_back({std::nullopt, "a row whose key is not a name"});
      continue;
    }
    if (intType == SQLITE_INTEGER && textType == SQLITE_NULL && rows.Int(1) >= INT_MIN && rows.Int(1) <= INT_MAX) {
      values[std::move(key)] = static_cast<int>(rows.Int(1));
    } else if (intType == SQLITE_NULL && textual) {
      values[std::move(key)] = rows.Bytes(2);
    } else {
      std::string found;
      if (intType == SQLITE_NULL && textType == SQLITE_NULL) found = "no value";
      else if (intType == SQLITE_INTEGER && textType == SQLITE_NULL) found = fmt::format("{}, past the 32-bit range", rows.Int(1));
      else if (intType == SQLITE_FLOAT || textType == SQLITE_FLOAT) found = "a fractional number";
      else found = "two values at once";
      badRows.push_back({key, fmt::format("the key '{}' holds {}", Printable(key), found)});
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

// How Inspect reads: as any reader would, or as a frozen snapshot that needs no -shm index.
enum class ReadMode { Shared, Immutable };

struct Contents {
  ValueMap values;
  std::vector<BadRow> badRows;
  sqlite3_int64 version = 0;
};

// Checks an existing file is one of ours and intact, and reads every value, on a read-only
// connection: a file we end up moving aside keeps the bytes it had, -wal included.
Problem Inspect(const fs::path& path, ReadMode mode, Contents& out) {
  Connection connection;
  const bool immutable = mode == ReadMode::Immutable;
  const std::string name = immutable ? FileUri(path, "immutable=1") : path.string();
  const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
  if (sqlite3_open_v2(name.c_str(), &connection.db, flags, nullptr) != SQLITE_OK) {
    return {Trouble::Io, fmt::format("cannot be opened: {}", ErrorText(connection.db)),
            connection.db ? sqlite3_extended_errcode(connection.db) : SQLITE_NOMEM};
  }
  sqlite3* db = connection.db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The first read of the header: this is where a file that is not a database shows itself.
  sqlite3_int64 pages = 0;
  if (Problem problem = QueryInt(db, "PRAGMA page_count", pages, "cannot read the file")) return problem;
  bool blank = false;
  if (Problem problem = IsBlank(db, blank)) return problem;
  if (blank) return {};
  if (Problem problem = QueryInt(db, "PRAGMA user_version", out.version, "cannot read the format version")) {
    return problem;
  }
  if (out.version > kFormatVersion) {
    // Its values are still worth playing with when the table kept our shape; the file is not ours to change.
    const Problem newer{Trouble::Newer,
                        fmt::format("format version {}, newer than the version {} this game writes", out.version,
                                    kFormatVersion)};
    if (CheckSchema(db, kFormatVersion) || LoadValues(db, out.values, out.badRows)) out.values.clear();
    out.badRows.clear();
    return newer;
  }
  if (out.version != kFormatVersion && out.version != kOldBlobFormatVersion) {
    return {Trouble::Corrupt, fmt::format("format version {}, expected {}", out.version, kFormatVersion)};
  }
  if (Problem problem = CheckSchema(db, out.version)) return problem;
  if (Problem problem = IntegrityCheck(db)) return problem;
  return LoadValues(db, out.values, out.badRows);
}

// Inspect, falling back to a frozen snapshot when the plain read fails for a reason that is not
// damage (typically: no room or no rights for the -shm index). The snapshot is sound only while
// no -wal holds pages the main file lacks; the failed read may itself leave an empty -wal.
Problem InspectAnyway(const fs::path& path, Contents& out) {
  Problem problem = Inspect(path, ReadMode::Shared, out);
  if (!problem || problem.trouble == Trouble::Corrupt || problem.trouble == Trouble::Newer) return problem;
  out = {};
  std::error_code ec;
  const std::uintmax_t walBytes = fs::file_size(fs::path(path.native() + "-wal"), ec);
  constexpr std::uintmax_t kWalHeaderBytes = 32;
  if ((ec || walBytes <= kWalHeaderBytes) && !Inspect(path, ReadMode::Immutable, out)) return {};
  out = {};
  return problem;
}

// Rewrites a version 1 table (BLOB keys and texts) as the current one, from the values just
// read; rows judged bad are left behind. All of it commits at once or not at all.
Problem Upgrade(sqlite3* db, const ValueMap& values) {
  if (Problem problem = Exec(db, "BEGIN IMMEDIATE")) return problem;
  Problem problem = Exec(db, "DROP TABLE prefs");
  if (!problem) problem = Exec(db, kCreateTable);
  if (!problem) {
    Statement insert(db, "INSERT INTO prefs(key, int_value, text_value) VALUES(?1, ?2, ?3)");
    for (const auto& [key, value] : values) {
      insert.Reset();
      insert.BindBytes(1, key);
      if (const int* number = std::get_if<int>(&value)) {
        insert.BindInt(2, *number);
        insert.BindNull(3);
      } else {
        insert.BindNull(2);
        insert.BindBytes(3, std::get<std::string>(value));
      }
      if (!insert.Run()) {
        problem = FromStatement(insert, "cannot upgrade the file");
        break;
      }
    }
  }
  if (!problem) problem = Exec(db, fmt::format("PRAGMA user_version = {}", kFormatVersion));
  if (!problem) problem = Exec(db, "COMMIT");
  if (problem && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  return problem;
}

// Opens the connection flushes go through, putting our table into a blank file and bringing an
// older one up to date. On failure `db` may still be open; the caller closes it.
Problem OpenForWriting(const fs::path& path, const ValueMap& values, sqlite3*& db) {
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    return {Trouble::Io, fmt::format("cannot be opened: {}", ErrorText(db))};
  }
  sqlite3_extended_result_codes(db, 1);
  // SQLite quietly falls back to reading a file it may not write.
  if (sqlite3_db_readonly(db, "main") == 1) return {Trouble::Io, "the file is read-only"};
  if (Problem problem = Configure(db)) return problem;
  bool blank = false;
  if (Problem problem = IsBlank(db, blank)) return problem;
  if (blank) return CreateSchema(db);
  sqlite3_int64 version = 0;
  if (Problem problem = QueryInt(db, "PRAGMA user_version", version, "cannot read the format version")) {
    return problem;
  }
  if (version == kOldBlobFormatVersion) return Upgrade(db, values);
  return {};
}

const char* KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::symlink: return "a symbolic link to nothing";
    default: return "not a regular file";
  }
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : _path(std::move(file)) {
  if (!_path.empty()) Open();
}

Preferences::~Preferences() {
  if (_db != nullptr && (_clearFile || !_dirty.empty())) Save();
  CloseDb();
  if (_ownerFd >= 0) close(_ownerFd);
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

namespace {
bool gCompactAfterFlush = false;
}

void Preferences::SetCompactAfterFlush(bool on) { gCompactAfterFlush = on; }

void Preferences::SetAfterFlush(std::function<void(const std::filesystem::path&)> hook) {
  AfterFlushHook() = std::move(hook);
}

bool Preferences::Save() {
  if (_path.empty()) return true;
  if (_db == nullptr && _retryWrites) Retry();
  if (_db == nullptr) {
    _saveFailed = true;
    Fail(_memoryOnlyReason);
    return false;
  }
  if (_clearFile || !_dirty.empty()) {
    std::string error = Flush();
    if (!error.empty()) {
      _saveFailed = true;
      Fail(fmt::format("Could not save preferences to '{}' ({}); progress is not being saved, the changes stay "
                       "pending for the next save",
                       _path.string(), error));
      return false;
    }
    _dirty.clear();
    _clearFile = false;
    if (const auto& hook = AfterFlushHook()) hook(_path);
  }
  if (_saveFailed) Report(Log::Level::Info, fmt::format("Preferences saved to '{}' again", _path.string()));
  _saveFailed = false;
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
        problem = {Trouble::Io, statement.error()};
        break;
      }
    }
  }
  if (!problem) problem = Exec(_db, "COMMIT");
  // SQLite may already have rolled back after an I/O error; otherwise undo the whole flush.
  if (problem && sqlite3_get_autocommit(_db) == 0) Exec(_db, "ROLLBACK");
  if (!problem && gCompactAfterFlush) {
    // The flush is committed either way; a checkpoint that cannot finish leaves it in the log.
    if (Problem compact = Exec(_db, "PRAGMA wal_checkpoint(TRUNCATE)")) {
      Log::Warning(fmt::format("Preferences file '{}': {}", _path.string(), compact.reason));
    }
  }
  if (!problem) return {};
  return problem.reason.empty() ? std::string("unknown error") : problem.reason;
}

bool Preferences::TakeOwnership(bool create) {
  // O_NONBLOCK: whatever sits at the path, opening it must never wait.
  const int flags = create ? (O_RDWR | O_CREAT | O_EXCL) : O_RDONLY;
  _ownerFd = open(_path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (_ownerFd < 0) {
    _ownerError = errno;
    return false;
  }
  // One game process per store: a second one would read, then overwrite, the first one's
  // progress. The lock lives as long as this descriptor (a killed process drops it at once).
  if (flock(_ownerFd, LOCK_EX | LOCK_NB) != 0) {
    _ownerError = errno;
    // A file system without flock cannot tell owners apart; play on as the owner.
    if (_ownerError == ENOLCK || _ownerError == EINVAL || _ownerError == ENOTSUP) return true;
    close(_ownerFd);
    _ownerFd = -1;
    return false;
  }
  return true;
}

void Preferences::Open() {
  std::error_code ec;
  const fs::file_type linkType = fs::symlink_status(_path, ec).type();
  const fs::file_type type = fs::status(_path, ec).type();
  const bool exists = linkType != fs::file_type::not_found && linkType != fs::file_type::none;
  if (exists && type != fs::file_type::regular) {
    // Not something the game made: never open, rename or replace it.
    _retryWrites = false;
    StayInMemory(fmt::format("Preferences path '{}' is {}, not a progress file; it is left alone and progress "
                             "is not being saved this session",
                             _path.string(), type == fs::file_type::not_found ? KindOf(linkType) : KindOf(type)));
    return;
  }
  bool fresh = !exists;
  if (!TakeOwnership(fresh)) {
    if (fresh && _ownerError == EEXIST) fresh = false;  // another process just created it
    if (!fresh && _ownerError != EWOULDBLOCK && _ownerError != EEXIST) {
      _retryWrites = false;
      StayInMemory(fmt::format("Preferences file '{}' cannot be read ({}); using defaults, progress is not being "
                               "saved this session",
                               _path.string(), std::generic_category().message(_ownerError)));
      return;
    }
    if (fresh) {
      _retryWrites = true;
      StayInMemory(CannotCreate());
      return;
    }
    if (_ownerFd < 0 && !TakeOwnership(false)) {
      // Someone else owns it: read what it holds, write nothing.
      Contents contents;
      const Problem problem = InspectAnyway(_path, contents);
      if (!problem) _values = std::move(contents.values);
      _retryWrites = false;
      StayInMemory(fmt::format("Preferences file '{}' is in use by another game process; {}, progress of this "
                               "session is kept in memory and not saved",
                               _path.string(), problem ? "using defaults" : "playing with its saved values"));
      return;
    }
  }
  if (!fresh) {
    Contents contents;
    const Problem problem = InspectAnyway(_path, contents);
    if (problem.trouble == Trouble::Io) {
      // The file may well be fine: keep it where it is, and do not write over values never read.
      _retryWrites = false;
      StayInMemory(fmt::format("Preferences file '{}' cannot be read ({}); it is kept as it is, using defaults, "
                               "progress is not being saved this session",
                               _path.string(), problem.reason));
      return;
    }
    if (problem.trouble == Trouble::Newer) {
      // An older build met a newer game's progress (a phone served a cached page, say): moving it
      // aside would hide the player's progress from the newer game too.
      _values = std::move(contents.values);
      _retryWrites = false;
      _newerVersion = true;
      StayInMemory(fmt::format("Preferences file '{}' was saved by a newer version of Whirl Arena ({}); it is kept "
                               "as it is, {}, progress of this session is not saved",
                               _path.string(), problem.reason,
                               _values.empty() ? "using defaults" : "playing with its saved values"));
      return;
    }
    if (problem.trouble == Trouble::Corrupt) {
      std::error_code moveError;
      const std::optional<fs::path> aside = MoveAside(_path, moveError);
      if (!aside) {
        _retryWrites = false;
        StayInMemory(fmt::format("Preferences file '{}' is unusable ({}) and could not be moved aside ({}); using "
                                 "defaults, progress is not being saved this session",
                                 _path.string(), problem.reason, moveError.message()));
        return;
      }
      Fail(fmt::format("Preferences file '{}' is unusable ({}); moved it to '{}' and starting from defaults",
                       _path.string(), problem.reason, aside->string()));
      // The lock went along with the old file; the fresh one needs its own.
      close(_ownerFd);
      _ownerFd = -1;
      if (!TakeOwnership(true)) {
        _retryWrites = false;
        StayInMemory(CannotCreate());
        return;
      }
    } else {
      _values = std::move(contents.values);
      for (const BadRow& row : contents.badRows) {
        Report(Log::Level::Warning, fmt::format("Preferences file '{}': {}; that key falls back to its default",
                                                _path.string(), row.what));
        if (row.key) _dirty.insert(*row.key);  // the next save drops the bad row
      }
    }
  }
  _retryWrites = true;
  Reopen();
}

std::string Preferences::CannotCreate() const {
  return fmt::format("Cannot create preferences file '{}' ({}); progress is not being saved, changes stay in memory",
                     _path.string(), std::generic_category().message(_ownerError));
}

void Preferences::Retry() {
  if (_ownerFd < 0) {
    // Nothing was there at start-up; create it now, unless someone else did meanwhile.
    if (!TakeOwnership(true)) {
      if (_ownerError == EEXIST) _retryWrites = false;
      else _memoryOnlyReason = CannotCreate();
      return;
    }
  }
  Reopen();
}

void Preferences::Reopen() {
  const Problem problem = OpenForWriting(_path, _values, _db);
  if (!problem) {
    _memoryOnlyReason.clear();
    return;
  }
  CloseDb();
  StayInMemory(fmt::format("Preferences file '{}' cannot be written ({}); using the values read, progress is not "
                           "being saved until it can be (tried again at every save)",
                           _path.string(), problem.reason));
}

void Preferences::RequireInt(std::string_view key, int min, int max) {
  auto it = _values.find(key);
  if (it == _values.end()) return;
  std::string found;
  if (const int* number = std::get_if<int>(&it->second)) {
    if (*number >= min && *number <= max) return;
    found = std::to_string(*number);
  } else {
    const std::string& text = std::get<std::string>(it->second);
    found = fmt::format("the text '{}'", Printable(text));
  }
  Report(Log::Level::Warning, fmt::format("Preferences key '{}' holds {}, expected a whole number from {} to {}; "
                                          "using its default",
                                          Printable(key), found, min, max));
  _dirty.insert(it->first);
  _values.erase(it);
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
    Report(Log::Level::Error, message);
    _lastLogged = message;
  }
  _lastError = std::move(message);
}

void Preferences::Report(Log::Level level, const std::string& message) {
  // What happens to the player's progress is for the player's eyes, good news too.
  if (level == Log::Level::Info) {
    Log::Notice(message);
  } else {
    Log::Write(level, message);
  }
  // A run that silenced the console (headless) must still hear that progress is at risk.
  if (!Log::ConsoleEnabled()) fmt::print(stderr, "whirl: {}\n", message);
}

}  // namespace engine

/*
 * Tests a key-value store kept in a SQLite file from three sides: through its own API, through a
 * second raw connection that reads or edits the file, and through the messages it logs. The
 * fixture gives each test a temp folder and collects errors and warnings, so a test can prove not
 * only what was kept but how often the player was told. Stores are mostly opened in inner scopes,
 * because the destructor flushes and closes, and a later reopen or raw read must see that finished
 * state. Tests that change process-wide state, or must die midway, fork a child and learn the
 * result through a pipe or an exit code. The order runs from plain values through damaged, foreign
 * and shared files to full disks and kills in the middle of a save.
 */
#include "engine/prefs/Preferences.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"

// The fuzzer's entry point, declared with C linkage so that the corpus test at the end can call it
// as an ordinary function, without a fuzzing engine.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using engine::Preferences;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Helpers

std::string ReadBytes(const fs::path& file) {
  // A file that cannot be opened yields an empty string rather than an error. The WAL counter
  // relies on this: a missing log reads as no bytes and so counts no commits.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  // Truncation matters when the new bytes are shorter than the old ones, as no tail of the former
  // file may survive a rewrite.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends to the whole name instead of replacing an extension: "prefs.sqlite3" with "-wal" becomes
// "prefs.sqlite3-wal", the way SQLite names its side files.
fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.native() + std::string(suffix));
}

// Every byte value, repeated: the nastiest string a player name or a mod could hand us.
std::string AllBytes(size_t length) {
  // Since 7 and 256 share no factor, the first 256 positions hit each byte value once: position 1
  // gives 7, position 36 gives 252, position 37 wraps to 3. The result starts with a NUL, so code
  // that treats it as a C string would see nothing at all.
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

// What a file holds, comparable before and after a move: bytes, or a folder's listing and bytes.
std::string Snapshot(const fs::path& path) {
  // The "file:" and "dir:" prefixes keep a file from ever comparing equal to a folder. Folder
  // entries go through a map because directory iteration has no fixed order, and two snapshots of
  // the same content must give the same text.
  if (!fs::is_directory(path)) return "file:" + ReadBytes(path);
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(path)) entries[entry.path().filename()] = ReadBytes(entry.path());
  std::string text = "dir:";
  for (const auto& [name, bytes] : entries) text += name + "=" + bytes + ";";
  return text;
}

// A plain SQLite connection for looking at, or tampering with, the file behind the store's back.
class RawDb {
 public:
  // Opens read-write and creates the file if needed, which is how some tests build a database from
  // nothing. The busy timeout lets this connection wait up to two seconds for a lock the store
  // holds, instead of failing at once.
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      _error = sqlite3_errmsg(_db);
    }
    sqlite3_busy_timeout(_db, 2000);
  }
  // Many tests use a temporary RawDb for a single statement; closing here, at the end of that full
  // expression, is what releases the file before a store opens it.
  ~RawDb() { sqlite3_close(_db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  const std::string& error() const { return _error; }

  /// Runs fixed SQL; returns the error text, or "" on success.
  std::string Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message != nullptr ? message : "error";
    sqlite3_free(message);
    return text;
  }

  /// The first column of every row of `sql`, as text ("<error: ...>" on failure).
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    // One result code carries the whole loop: a prepared statement enters with SQLITE_OK, each row
    // resets it to SQLITE_OK, and the end of the rows leaves SQLITE_DONE. Anything else, including
    // a failed prepare that skips the loop, adds an error entry, so a failed query cannot pass for
    // an empty result.
    int rc = sqlite3_prepare_v2(_db, sql.c_str(), -1, &statement, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
      // Reading as a blob together with the byte count keeps embedded NULs. SQLite returns a null
      // pointer for NULL and for a zero-length blob, so the pointer is replaced by "" before the
      // string is built with length 0.
      const auto* text = sqlite3_column_blob(statement, 0);
      rows.emplace_back(text ? static_cast<const char*>(text) : "",
                        static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) rows.push_back("<error: "s + sqlite3_errmsg(_db) + ">");
    sqlite3_finalize(statement);
    return rows;
  }

  using Stored = std::variant<std::monostate, int64_t, std::string>;

  /// Every row of the prefs table, keyed by the exact key bytes.
  std::map<std::string, Stored> All() {
    // The map holds one entry per distinct key, so its size doubles as the row count in the tests.
    // Comparing that size with the number of keys written shows that no two keys were merged.
    std::map<std::string, Stored> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, int_value, text_value FROM prefs", -1, &statement, nullptr) != SQLITE_OK) {
      _error = sqlite3_errmsg(_db);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* keyData = static_cast<const char*>(sqlite3_column_blob(statement, 0));
      std::string key(keyData ? keyData : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      // The kind follows the type actually stored, not the declared column type. Text and blob
      // values both become a string, so value checks work whichever of the two the store chose; a
      // row with neither an integer nor a string, such as one with a fractional number, becomes
      // monostate.
      if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER) {
        rows[key] = static_cast<int64_t>(sqlite3_column_int64(statement, 1));
      } else if (sqlite3_column_type(statement, 2) == SQLITE_BLOB || sqlite3_column_type(statement, 2) == SQLITE_TEXT) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 2));
        rows[key] = std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(statement, 2)));
      } else {
        rows[key] = std::monostate{};
      }
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // An absent key and a row without a usable value both come back as monostate, which is why tests
  // compare with an empty Stored() to say that nothing is there. The whole table is read again on
  // each call, so the answer reflects the file at this moment.
  Stored Get(const std::string& key) {
    auto rows = All();
    auto it = rows.find(key);
    return it == rows.end() ? Stored{} : it->second;
  }

 private:
  sqlite3* _db = nullptr;
  std::string _error;
};

// Counts the committed transactions in a WAL file: frames carrying a commit marker and the
// header's current salts (frames left over from before a WAL restart carry older salts).
int CommittedTransactionsInWal(const fs::path& wal) {
  const std::string bytes = ReadBytes(wal);
  // A WAL file starts with a 32-byte header; anything shorter, including a missing or empty file,
  // holds no transaction.
  if (bytes.size() < 32) return 0;
  // The header and frame fields are big-endian, so they are put together byte by byte, independent
  // of the host's order. The unsigned char pointer prevents bytes above 127 from being
  // sign-extended.
  auto be32 = [&](size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  const uint32_t pageSize = be32(8), salt1 = be32(16), salt2 = be32(20);
  int commits = 0;
  // Each frame is a 24-byte header followed by one page. With 4096-byte pages the frames start at
  // 32, 4152, 8272 and so on; a partial frame at the end fails the bound and is ignored.
  for (size_t frame = 32; frame + 24 + pageSize <= bytes.size(); frame += 24 + pageSize) {
    if (be32(frame + 8) != salt1 || be32(frame + 12) != salt2) break;
    // The second word of a frame header is the database size in pages after a commit and is zero
    // in the other frames of the transaction. Counting non-zero words therefore counts
    // transactions, however many pages each one wrote.
    if (be32(frame + 4) != 0) ++commits;
  }
  return commits;
}

// Collects failures inside a forked child, where gtest's own bookkeeping would be lost.
class ChildChecks {
 public:
  // Failures add up instead of stopping the body, so a single child run reports every broken
  // expectation, one per line.
  void Check(bool ok, const std::string& what) {
    if (!ok) _failures += what + "\n";
  }
  void Skip(const std::string& why) { _skip = why; }
  // A skip takes precedence over collected failures. Callers recognise it by the "SKIP" prefix at
  // the start of the report.
  std::string Report() const { return _skip.empty() ? _failures : "SKIP " + _skip; }

 private:
  std::string _failures;
  std::string _skip;
};

// Runs `body` in a child process and returns its report ("" when every check passed).
std::string RunInChild(const std::function<void(ChildChecks&)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  // Empties the stdio buffers before the fork; otherwise text still waiting in them would exist in
  // both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    ChildChecks checks;
    // Objects local to the body, stores included, are destroyed when it returns, so their final
    // flush has happened before the report is sent.
    body(checks);
    const std::string report = checks.Report();
    size_t written = 0;
    // A pipe may accept fewer bytes than offered, so the rest is sent in further rounds.
    while (written < report.size()) {
      ssize_t n = write(fds[1], report.data() + written, report.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // Leaves without running exit handlers or the destructors of the fixture, which belong to the
    // parent: the child must not delete the temp folder or continue with the remaining tests.
    _exit(0);
  }
  // The parent has to give up its own write end, or the read below would never see the end of the
  // stream. Reading to that end before waiting also matters: a child with a report larger than the
  // pipe's buffer would block in write while the parent blocked in waitpid.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A crash may cut the report short or leave it empty, and an empty report means success to the
  // callers, so an abnormal end adds a line of its own.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "child did not exit cleanly\n";
  return report;
}

// Root ignores folder permissions, so permission tests drop to an unprivileged user first.
bool DropRootIfNeeded(ChildChecks& checks) {
  if (geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  // Groups go first and the user last: once the user id is no longer root, the process may not
  // change its groups any more.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
    checks.Skip("cannot drop root privileges here");
    return false;
  }
  return true;
}

// Restores an environment variable when the scope ends, also when a failed assertion leaves the
// test early. The value is copied at construction because a later setenv may invalidate the
// pointer getenv returned. A variable that was unset is unset again, not left empty.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : _name(name) {
    if (const char* value = std::getenv(name)) _saved = value;
  }
  ~EnvVar() {
    if (_saved) setenv(_name, _saved->c_str(), 1);
    else unsetenv(_name);
  }
  // An empty optional removes the variable, while an empty string keeps it set with no content;
  // the default path test treats these as separate cases.
  void Set(const std::optional<std::string>& value) {
    if (value) setenv(_name, value->c_str(), 1);
    else unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _saved;
};

// A temp folder per test and every error the store logs.
class PreferencesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's inside the string it is given, so the buffer must be writable and
  // holds the real folder name afterwards. The listener captures this fixture and therefore has to
  // be removed before the fixture goes away.
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "whirl-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _dir = pattern;
    engine::Log::SetConsoleEnabled(false);
    _listener = engine::Log::AddListener([this](engine::Log::Level level, std::string_view text) {
      if (level == engine::Log::Level::Error) errors.emplace_back(text);
      if (level == engine::Log::Level::Warning) warnings.emplace_back(text);
    });
  }
  void TearDown() override {
    engine::Log::RemoveListener(_listener);
    engine::Log::SetConsoleEnabled(true);
    std::error_code ec;
    // Some tests take the write permission from folders, and entries cannot be deleted from such a
    // folder by an ordinary user. Owner rights are given back first, then the tree is removed;
    // errors go into ec so cleanup does not throw.
    for (const auto& entry : fs::recursive_directory_iterator(_dir, ec)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(_dir, ec);
  }

  const fs::path& dir() const { return _dir; }
  fs::path File() const { return _dir / "prefs.sqlite3"; }

  // Filled by the log listener in the order of arrival. Nothing clears these lists between the
  // steps of a test, so a count that stays the same across a reopen proves that the reopen was
  // quiet.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

 private:
  fs::path _dir;
  int _listener = 0;
};

// ---------------------------------------------------------------------------------------------
// Values

struct RoundTripCase {
  // The variant's alternative decides which setter and getter a case goes through.
  const char* name;
  std::string key;
  std::variant<int, std::string> value;
};

// Strings with a NUL inside need the s suffix, since a plain literal would end at the first NUL.
// "key" and "key\0with nul" are both present so that a store cutting keys at the NUL would merge
// them and fail on value and on row count.
std::vector<RoundTripCase> RoundTripCases() {
  return {
      {"zero", "int.zero", 0},
      {"largest int", "int.max", INT32_MAX},
      {"smallest int", "int.min", INT32_MIN},
      {"minus one", "int.minus", -1},
      {"empty string", "str.empty", ""s},
      {"plain string", "str.plain", "Player One"s},
      {"quotes", "str.quotes", "it's \"quoted\" `twice`"s},
      {"sql lookalike", "str.sql", "'); DROP TABLE prefs; --"s},
      {"NUL inside", "str.nul", "before\0after\0"s},
      {"invalid UTF-8", "str.bad-utf8", "\xff\xfe\x80\xc3("s},
      {"UTF-8", "str.utf8", "Wirbel \xe2\x9a\x94 Ar\xc3\xa8ne"s},
      {"10,000 bytes", "str.long", AllBytes(10000)},
      {"empty key", "", 42},
      {"key with NUL", "key\0with nul"s, 7},
      {"key prefix of the NUL key", "key", 8},
      {"key in invalid UTF-8", "\xc0\xaf\xff"s, "v"s},
      {"key with quotes", "a'b\"c;--", 9},
      {"10,000-byte key", AllBytes(10000), "long key"s},
  };
}

TEST_F(PreferencesTest, ValuesRoundTripExactlyAcrossReopen) {
  const auto cases = RoundTripCases();
  {
    // The store is closed at the end of this block, so what is checked afterwards was read from
    // disk and not from the memory of the store that wrote it.
    Preferences prefs(File());
    ASSERT_TRUE(prefs.persistent()) << prefs.lastError();
    for (const auto& c : cases) {
      if (const int* number = std::get_if<int>(&c.value)) prefs.SetInt(c.key, *number);
      else prefs.SetString(c.key, std::get<std::string>(c.value));
    }
    ASSERT_TRUE(prefs.Save());
  }
  Preferences reopened(File());
  RawDb raw(File());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(reopened.HasKey(c.key));
    if (const int* number = std::get_if<int>(&c.value)) {
      // The default 12345 equals none of the integers in the table, so a missing value cannot look
      // like a stored one.
      EXPECT_EQ(reopened.GetInt(c.key, 12345), *number);
      EXPECT_EQ(raw.Get(c.key), RawDb::Stored(int64_t{*number}));
    } else {
      // Strings are compared inside EXPECT_TRUE, which prints only the outcome on failure;
      // EXPECT_EQ would print both sides, up to 10,000 raw bytes each.
      EXPECT_TRUE(reopened.GetString(c.key, "default") == std::get<std::string>(c.value));
      EXPECT_TRUE(raw.Get(c.key) == RawDb::Stored(std::get<std::string>(c.value)));
    }
  }
  // Each key has its own row, so the file holds as many rows as there are cases. Fewer would mean
  // that two keys had been folded into one.
  EXPECT_EQ(raw.All().size(), cases.size());
  EXPECT_TRUE(errors.empty());
}

// A key has one value of one kind: setting the other kind replaces it, and reading it as the wrong
// kind gives the caller's default without any conversion. The string "3" read as an int gives -5
// here, not 3, and stays readable as a string.
TEST_F(PreferencesTest, WrongKindOrMissingKeyServesTheDefault) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> write;
    int expectedInt;             // GetInt("k", -5)
    std::string expectedString;  // GetString("k", "dflt")
    bool present;
  };
  const Case cases[] = {
      {"int read as string", [](Preferences& p) { p.SetInt("k", 3); }, 3, "dflt", true},
      {"string read as int", [](Preferences& p) { p.SetString("k", "3"); }, -5, "3", true},
      {"int replaced by string", [](Preferences& p) { p.SetInt("k", 3); p.SetString("k", "x"); }, -5, "x", true},
      {"string replaced by int", [](Preferences& p) { p.SetString("k", "x"); p.SetInt("k", 4); }, 4, "dflt", true},
      {"never set", [](Preferences&) {}, -5, "dflt", false},
      {"deleted", [](Preferences& p) { p.SetInt("k", 3); p.DeleteKey("k"); }, -5, "dflt", false},
      {"deleted by DeleteAll", [](Preferences& p) { p.SetString("k", "x"); p.DeleteAll(); }, -5, "dflt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the key "k" in the same file, so the file of the previous case has to go
    // first. Its stores are already closed at this point, being local to the loop body.
    fs::remove(File());
    {
      Preferences prefs(File());
      c.write(prefs);
      EXPECT_EQ(prefs.GetInt("k", -5), c.expectedInt);
      EXPECT_EQ(prefs.GetString("k", "dflt"), c.expectedString);
      EXPECT_EQ(prefs.HasKey("k"), c.present);
      EXPECT_TRUE(prefs.Save());
    }
    Preferences reopened(File());
    EXPECT_EQ(reopened.GetInt("k", -5), c.expectedInt);
    EXPECT_EQ(reopened.GetString("k", "dflt"), c.expectedString);
    EXPECT_EQ(reopened.HasKey("k"), c.present);
    // Without an explicit default, a missing key reads as 0 or as an empty string.
    EXPECT_EQ(reopened.GetInt("other"), 0);
    EXPECT_EQ(reopened.GetString("other"), "");
  }
  EXPECT_TRUE(errors.empty());
}

// Works through three sessions on one file. Five keys are saved, k1 is deleted in the second
// session, which leaves four rows, and the third clears everything and sets one new key, which
// leaves one row.
TEST_F(PreferencesTest, DeletesArePersisted) {
  {
    Preferences prefs(File());
    for (int i = 0; i < 5; ++i) prefs.SetInt("k" + std::to_string(i), i);
    ASSERT_TRUE(prefs.Save());
  }
  {
    Preferences prefs(File());
    prefs.DeleteKey("k1");
    // Deleting a key that does not exist is harmless and does not make the following save fail.
    prefs.DeleteKey("never there");
    ASSERT_TRUE(prefs.Save());
  }
  {
    Preferences prefs(File());
    EXPECT_FALSE(prefs.HasKey("k1"));
    EXPECT_TRUE(prefs.HasKey("k0"));
    EXPECT_EQ(RawDb(File()).All().size(), 4u);
    prefs.DeleteAll();
    prefs.SetInt("after", 1);  // a key set after DeleteAll survives it
    ASSERT_TRUE(prefs.Save());
  }
  Preferences prefs(File());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(prefs.HasKey("k" + std::to_string(i)));
  EXPECT_EQ(prefs.GetInt("after"), 1);
  EXPECT_EQ(RawDb(File()).All().size(), 1u);
}

TEST_F(PreferencesTest, InMemoryStoreNeverTouchesDisk) {
  // An empty path selects a store without a file. Save() still returns true and lastError() stays
  // empty, unlike a store whose file could not be used, where Save() returns false.
  Preferences prefs({});
  EXPECT_TRUE(prefs.path().empty());
  EXPECT_FALSE(prefs.persistent());
  prefs.SetInt("a", 1);
  prefs.SetString("b", "x");
  EXPECT_EQ(prefs.GetInt("a"), 1);
  EXPECT_EQ(prefs.GetString("b"), "x");
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(prefs.lastError(), "");
  EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------------------------------------------
// When values reach the file

TEST_F(PreferencesTest, WritesReachTheFileOnlyAtSave) {
  Preferences prefs(File());
  prefs.SetInt("volume", 3);
  prefs.SetString("name", "first");
  ASSERT_TRUE(prefs.Save());

  prefs.SetInt("volume", 9);
  prefs.SetString("name", "second");
  prefs.SetInt("new", 1);
  {
    // A second connection sees only committed data, so it shows the old values while the store
    // already serves the new ones. It is closed before the next save.
    RawDb raw(File());
    EXPECT_EQ(raw.Get("volume"), RawDb::Stored(int64_t{3}));
    EXPECT_EQ(raw.Get("name"), RawDb::Stored("first"s));
    EXPECT_EQ(raw.Get("new"), RawDb::Stored());
  }
  ASSERT_TRUE(prefs.Save());
  {
    RawDb raw(File());
    EXPECT_EQ(raw.Get("volume"), RawDb::Stored(int64_t{9}));
    EXPECT_EQ(raw.Get("name"), RawDb::Stored("second"s));
    EXPECT_EQ(raw.Get("new"), RawDb::Stored(int64_t{1}));
  }
  prefs.DeleteKey("name");
  prefs.DeleteAll();
  // Both deletions are still only in memory here, so the three rows from the last save are
  // untouched.
  EXPECT_EQ(RawDb(File()).All().size(), 3u);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(RawDb(File()).All().size(), 0u);
}

// Leaving the screen and quitting put progress and the last events on disk while the process
// still runs: a phone may kill it at any moment after either.
TEST_F(PreferencesTest, TheEngineWritesProgressAndEventsOutWhenTheGameLeavesTheScreenOrQuits) {
  struct Case {
    const char* name;
    std::function<void(engine::Engine&)> leave;
  };
  const Case cases[] = {
      {"background", [](engine::Engine& e) { e.SetApplicationPaused(true); }},
      {"quit", [](engine::Engine& e) { e.Quit(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path store = dir() / (std::string(c.name) + ".sqlite3");
    const fs::path log = dir() / (std::string(c.name) + ".jsonl");
    // Each case has its own store and log path, so the result of one cannot satisfy the other.
    engine::EngineSettings settings;
    settings.preferencesPath = store;
    engine::Engine engine(settings);
    ASSERT_TRUE(engine.events().Open(log));
    engine.preferences().SetInt("Coin", 120);
    engine.events().Emit("coins");
    c.leave(engine);
    // The engine is still alive at this point. The value on disk must therefore come from the
    // pause or the quit, not from the flush in a destructor.
    EXPECT_EQ(RawDb(store).Get("Coin"), RawDb::Stored(int64_t{120}));
    EXPECT_NE(ReadBytes(log).find(R"({"ev":"coins")"), std::string::npos);
  }
}

TEST_F(PreferencesTest, DestructorFlushes) {
  {
    Preferences prefs(File());
    prefs.SetInt("best", 1200);
    prefs.SetString("arena", "ring");
  }
  Preferences reopened(File());
  EXPECT_EQ(reopened.GetInt("best"), 1200);
  EXPECT_EQ(reopened.GetString("arena"), "ring");
}

// Three keys cover the three outcomes: "mine" is changed from 1 to 2 and written, "theirs" is
// never set and keeps the other writer's 99, and "label" is set to the "a" it was loaded with,
// which is no change, so the file keeps "b".
TEST_F(PreferencesTest, SaveWritesOnlyChangedKeys) {
  {
    Preferences prefs(File());
    prefs.SetInt("mine", 1);
    prefs.SetInt("theirs", 1);
    prefs.SetString("label", "a");
    ASSERT_TRUE(prefs.Save());
  }
  Preferences prefs(File());
  // Another writer changes two keys after we loaded them; keys we did not change must not be
  // written back over theirs, and setting a key to the value it already had is no change.
  ASSERT_EQ(RawDb(File()).Exec("UPDATE prefs SET int_value = 99 WHERE key = 'theirs';"
                               "UPDATE prefs SET text_value = 'b' WHERE key = 'label'"),
            "");
  prefs.SetInt("mine", 2);
  prefs.SetString("label", "a");
  ASSERT_TRUE(prefs.Save());
  RawDb raw(File());
  EXPECT_EQ(raw.Get("mine"), RawDb::Stored(int64_t{2}));
  EXPECT_EQ(raw.Get("theirs"), RawDb::Stored(int64_t{99}));
  EXPECT_EQ(raw.Get("label"), RawDb::Stored("b"s));
}

// The web build copies the file to the browser's storage from this hook, so it must run after
// every flush that wrote (with the data already in the file) and only then.
TEST_F(PreferencesTest, AfterFlushHookRunsOnceTheFileHoldsEachWrittenFlush) {
  std::vector<std::pair<fs::path, RawDb::Stored>> calls;
  // The hook opens the file through its own connection and records what it finds, which proves
  // that the data was committed before the hook ran.
  Preferences::SetAfterFlush([&](const fs::path& file) { calls.emplace_back(file, RawDb(file).Get("coins")); });
  {
    Preferences prefs(File());
    prefs.SetInt("coins", 5);
    ASSERT_TRUE(prefs.Save());
    ASSERT_TRUE(prefs.Save()) << "nothing changed: no flush";
    prefs.SetInt("coins", 5);
    ASSERT_TRUE(prefs.Save()) << "the same value again is no change";
    prefs.SetInt("coins", 7);
  }  // the destructor's flush counts too
  // A store without a file has nothing to copy, so its successful Save() must not call the hook.
  Preferences memory{fs::path()};
  memory.SetInt("coins", 1);
  ASSERT_TRUE(memory.Save());
  // The hook is shared by all stores in the process and this one refers to a local vector, so it
  // has to be removed before the test returns.
  Preferences::SetAfterFlush(nullptr);

  // Two calls out of three explicit saves and one destructor: the first save wrote 5, the next two
  // had nothing to write, and the destructor wrote 7.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, File());
  EXPECT_EQ(calls[0].second, RawDb::Stored(int64_t{5}));
  EXPECT_EQ(calls[1].second, RawDb::Stored(int64_t{7}));
}

// The web build copies the file alone to lasting storage after each flush: compacted, the copy
// holds every save, with no write-ahead log left behind to carry part of it.
TEST_F(PreferencesTest, ACompactedFlushLeavesEverythingInTheFileItself) {
  // This setting and the hook are process-wide and are both reset after the block, so that later
  // tests run with the usual behaviour.
  Preferences::SetCompactAfterFlush(true);
  std::vector<std::string> copies;
  Preferences::SetAfterFlush([&](const fs::path& file) { copies.push_back(ReadBytes(file)); });
  {
    Preferences prefs(File());
    for (int coins : {380, 130, 160}) {
      prefs.SetInt("Coin", coins);
      prefs.SetString("PlayerName", "Kai " + std::to_string(coins));
      ASSERT_TRUE(prefs.Save());
      std::error_code ec;
      // The log must exist and be empty: for a missing file file_size returns the largest value of
      // its type, not 0, so this comparison would fail as well.
      EXPECT_EQ(fs::file_size(WithSuffix(File(), "-wal"), ec), 0u) << "after saving " << coins;
    }
  }
  Preferences::SetAfterFlush(nullptr);
  Preferences::SetCompactAfterFlush(false);
  // Three saves give three copies. The destructor adds none because nothing changed after the last
  // save.
  ASSERT_EQ(copies.size(), 3u);
  const int expected[] = {380, 130, 160};
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // Each copy goes into a folder of its own, with no -wal or -shm beside it, so the restored
    // values can only come from the copied file itself.
    const fs::path copy = dir() / ("copy" + std::to_string(i)) / "prefs.sqlite3";
    fs::create_directories(copy.parent_path());
    WriteBytes(copy, copies[i]);
    Preferences restored(copy);
    EXPECT_EQ(restored.GetInt("Coin"), expected[i]) << "copy " << i;
    EXPECT_EQ(restored.GetString("PlayerName"), "Kai " + std::to_string(expected[i]));
  }
}

TEST_F(PreferencesTest, EachSaveIsOneTransaction) {
  {
    Preferences prefs(File());
    for (int i = 0; i < 10; ++i) prefs.SetInt("old" + std::to_string(i), i);
    ASSERT_TRUE(prefs.Save());
  }
  // Closing checkpoints and removes the WAL, so from here it holds only this session's commits.
  ASSERT_FALSE(fs::exists(WithSuffix(File(), "-wal")));
  Preferences prefs(File());
  const fs::path wal = WithSuffix(File(), "-wal");
  // The log may be missing or empty after opening; both count as zero, so opening an up-to-date
  // file commits nothing.
  EXPECT_EQ(CommittedTransactionsInWal(wal), 0);

  // 200 strings of 300 bytes make 60,000 bytes, spread over many pages. Together with a delete and
  // an update they must still share one commit marker; saving key by key would give a count above
  // 200.
  for (int i = 0; i < 200; ++i) prefs.SetString("new" + std::to_string(i), AllBytes(300));
  prefs.DeleteKey("old3");
  prefs.SetInt("old4", 44);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(CommittedTransactionsInWal(wal), 1);

  ASSERT_TRUE(prefs.Save());  // nothing changed: no transaction at all
  prefs.SetInt("old4", 44);   // same value: still nothing
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(CommittedTransactionsInWal(wal), 1);

  prefs.DeleteAll();
  prefs.SetInt("only", 1);
  ASSERT_TRUE(prefs.Save());
  // Clearing the table and writing the new key add one transaction, not two. A kill between two
  // separate commits would leave the player with an empty store.
  EXPECT_EQ(CommittedTransactionsInWal(wal), 2);
  EXPECT_EQ(RawDb(File()).All().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Damaged files

void MakeValidStore(const fs::path& file, int keys) {
  Preferences prefs(file);
  for (int i = 0; i < keys; ++i) prefs.SetString("key" + std::to_string(i), AllBytes(120));
  prefs.SetInt("volume", 3);
}

// Cuts the main file only. The callers work with 4096-byte steps, so some cuts fall on a page
// boundary and others within a page.
void Truncate(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

// The recipe, the words that must appear in the log message, and the side files that have to move
// along with the main one. Most cases have no side files, which is why that field has a default.
struct CorruptCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of the logged message
  std::vector<std::string> sideFiles = {};
};

std::vector<CorruptCase> CorruptCases() {
  return {
      {"garbage", [](const fs::path& f) { WriteBytes(f, "these are not the bytes you expect " + AllBytes(5000)); },
       "not a database"},
      {"garbage with stale -wal and -shm",
       [](const fs::path& f) {
         // The side files hold no valid log or index. What matters is that they follow the main
         // file: left behind, they would sit next to the new store under the names SQLite looks
         // for.
         WriteBytes(f, AllBytes(3000));
         WriteBytes(WithSuffix(f, "-wal"), "old wal " + AllBytes(100));
         WriteBytes(WithSuffix(f, "-shm"), "old shm " + AllBytes(100));
       },
       "not a database", {"-wal", "-shm"}},
      {"header only", [](const fs::path& f) { WriteBytes(f, "SQLite format 3\0"s + AllBytes(40)); }, "cannot"},
      {"truncated to its first page",
       [](const fs::path& f) { MakeValidStore(f, 200); Truncate(f, 4096); }, "malformed"},
      {"truncated in the middle",
       [](const fs::path& f) { MakeValidStore(f, 200); Truncate(f, fs::file_size(f) / 2); }, "malformed"},
      {"truncated by one page",
       [](const fs::path& f) { MakeValidStore(f, 200); Truncate(f, fs::file_size(f) - 4096); }, "malformed"},
      {"truncated mid-page",
       [](const fs::path& f) { MakeValidStore(f, 200); Truncate(f, fs::file_size(f) - 4096 - 1000); }, "malformed"},
      {"damaged page",
       [](const fs::path& f) {
         MakeValidStore(f, 200);
         std::string bytes = ReadBytes(f);
         // Overwrites 32 bytes at offsets 12296 to 12327, in the fourth page, and leaves the
         // file's length and header as they were. Nothing about the size gives this away, so the
         // case expects the full integrity check to find it.
         for (size_t i = 4096 * 3 + 8; i < 4096 * 3 + 40; ++i) bytes[i] = '\x7f';
         WriteBytes(f, bytes);
       },
       "integrity_check"},
      {"wrong columns",
       [](const fs::path& f) {
         // A sound database with a table of the right name but other columns. It carries a format
         // number the store reads, so the case gets past the version check and fails on the
         // columns.
         RawDb(f).Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value); PRAGMA user_version = 1;"
                       "INSERT INTO prefs VALUES('volume', 3)");
       },
       "unexpected prefs table columns"},
      {"someone else's database",
       [](const fs::path& f) { RawDb(f).Exec("CREATE TABLE scores(who, points); PRAGMA user_version = 1"); },
       "no prefs table"},
      {"format version zero",
       [](const fs::path& f) { MakeValidStore(f, 3); RawDb(f).Exec("PRAGMA user_version = 0"); },
       "format version 0"},
  };
}

// The name is the store's own plus a date, a time and, when names collide, a counter. The whole
// file name has to match, so a copy's "-wal" and "-shm" files are not counted as copies
// themselves.
const std::regex kAsideName(R"(prefs\.sqlite3\.corrupt-\d{8}-\d{6}(-\d+)?)");

std::vector<fs::path> AsideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (std::regex_match(entry.path().filename().string(), kAsideName)) found.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// Every kind of damage must end the same way: one error naming the file and the reason, the old
// bytes kept under a new name, and a fresh store that really saves. Each case has its own folder,
// so exactly one moved copy can be expected in it.
TEST_F(PreferencesTest, DamagedFilesAreMovedAsideAndDefaultsServed) {
  for (const auto& c : CorruptCases()) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir() / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    // Taken before the store sees the file, since the comparison is with the bytes as they were
    // damaged.
    const std::string original = Snapshot(file);
    std::map<std::string, std::string> sides;
    for (const auto& suffix : c.sideFiles) sides[suffix] = ReadBytes(WithSuffix(file, suffix));
    errors.clear();
    {
      Preferences prefs(file);
      EXPECT_TRUE(prefs.persistent()) << prefs.lastError();
      EXPECT_FALSE(prefs.HasKey("volume"));
      EXPECT_EQ(prefs.GetInt("volume", 5), 5);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
      // lastError() repeats the logged message word for word and is cleared by the next successful
      // save, so it describes the present state and not the history.
      EXPECT_EQ(prefs.lastError(), errors[0]);

      const auto aside = AsideFiles(folder);
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_TRUE(Snapshot(aside[0]) == original) << "bytes changed in " << aside[0];
      // The -wal keeps its bytes; the -shm is only an index SQLite rebuilds, so it just has to follow.
      for (const auto& [suffix, bytes] : sides) {
        EXPECT_TRUE(fs::exists(WithSuffix(aside[0], suffix))) << suffix;
        if (suffix == "-wal") {
          EXPECT_TRUE(ReadBytes(WithSuffix(aside[0], suffix)) == bytes);
        }
      }

      prefs.SetInt("volume", 8);
      EXPECT_TRUE(prefs.Save());
      EXPECT_EQ(prefs.lastError(), "");
    }
    Preferences reopened(file);
    EXPECT_EQ(reopened.GetInt("volume"), 8);
    // The list was not cleared after the damage was reported, so a total of one means that the
    // second opening logged nothing.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(AsideFiles(folder).size(), 1u);
  }
}

TEST_F(PreferencesTest, EmptyFileIsAdoptedSilently) {
  // What a kill between creating the file and writing the table leaves behind.
  WriteBytes(File(), "");
  Preferences prefs(File());
  EXPECT_TRUE(prefs.persistent());
  prefs.SetInt("a", 1);
  EXPECT_TRUE(prefs.Save());
  EXPECT_TRUE(errors.empty());
  // An empty file counts as a new store, not as damage: nothing is moved aside and nothing is
  // logged.
  EXPECT_TRUE(AsideFiles(dir()).empty());
}

// Rebuilds the names the store gives to moved files, in local time. The first name of a second has
// no counter and the next one ends in "-2", so n = 1 stands for the plain name.
std::string StampName(std::time_t when, int n) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = "prefs.sqlite3.corrupt-"s + stamp;
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

TEST_F(PreferencesTest, RepeatedDamageNeverOverwritesEarlierCopies) {
  // Occupy the plain name and, for -2, just its -wal, for every second this test can span, so
  // the store has to count up to a name whose whole family is free.
  const std::time_t now = std::time(nullptr);
  std::map<fs::path, std::string> occupied;
  // Covers 32 seconds, from one before the start to thirty after it. With the plain name taken and
  // the -wal of "-2" taken, the first name whose family is free in any of these seconds ends in
  // "-3".
  for (std::time_t t = now - 1; t <= now + 30; ++t) {
    occupied[dir() / StampName(t, 1)] = "occupied " + std::to_string(t);
    occupied[WithSuffix(dir() / StampName(t, 2), "-wal")] = "occupied wal " + std::to_string(t);
  }
  for (const auto& [path, bytes] : occupied) WriteBytes(path, bytes);

  std::set<std::string> garbage;
  // Rounds that fall in the same second have to count on, for example from -3 to -6. The round
  // number is part of the garbage, so each moved file can be told from the others.
  for (int round = 0; round < 4; ++round) {
    const std::string bytes = "garbage round " + std::to_string(round) + AllBytes(2000);
    garbage.insert(bytes);
    WriteBytes(File(), bytes);
    Preferences prefs(File());
    EXPECT_TRUE(prefs.persistent());
  }
  for (const auto& [path, bytes] : occupied) EXPECT_EQ(ReadBytes(path), bytes) << path;

  std::set<std::string> moved;
  for (const auto& path : AsideFiles(dir())) {
    // The plain names occupied above match the pattern too and have to be left out; the occupied
    // -wal files never match it.
    if (occupied.count(path) != 0) continue;
    const std::string name = path.filename().string();
    // The match stores positions within the string it searched, so that string must outlive it;
    // that is why name is a variable outside the lambda.
    const std::smatch match = [&] {
      std::smatch m;
      std::regex_match(name, m, std::regex(R"(.*-(\d+))"));
      return m;
    }();
    ASSERT_FALSE(match.empty()) << name;
    EXPECT_GE(std::stoi(match[1]), 3) << name;
    moved.insert(ReadBytes(path));
  }
  // Comparing the sets of contents shows that each round's bytes survived: a copy overwritten by a
  // later round would be missing here.
  EXPECT_TRUE(moved == garbage) << moved.size() << " moved files, " << garbage.size() << " expected";
  EXPECT_EQ(errors.size(), 4u);
}

// Renaming is only for damaged regular files. Whatever else stands at the path belongs to someone
// else: the store reports its kind, keeps the values in memory, and leaves the folder's listing as
// it was.
TEST_F(PreferencesTest, PathsThatAreNotFilesAreLeftAloneAndNeverRenamed) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    const char* kind;
  };
  const Case cases[] = {
      {"folder",
       [](const fs::path& folder) {
         fs::create_directory(folder / "prefs.sqlite3");
         WriteBytes(folder / "prefs.sqlite3" / "inside.txt", "keep me");
         return folder / "prefs.sqlite3";
       },
       "is a folder"},
      {"fifo",
       [](const fs::path& folder) {
         mkfifo((folder / "prefs.sqlite3").c_str(), 0600);  // nobody writes: opening it must not wait
         return folder / "prefs.sqlite3";
       },
       "is a FIFO"},
      {"link to a device",
       [](const fs::path& folder) {
         fs::create_symlink("/dev/null", folder / "prefs.sqlite3");
         return folder / "prefs.sqlite3";
       },
       "is a character device"},
      {"link to nothing",
       [](const fs::path& folder) {
         // Opening such a link with permission to create would make the file "gone" appear. The
         // listing compared before and after would show it.
         fs::create_symlink(folder / "gone", folder / "prefs.sqlite3");
         return folder / "prefs.sqlite3";
       },
       "is a symbolic link to nothing"},
  };
  // Collects names only. The one file with content, inside the folder case, has its bytes checked
  // at the end of the test.
  auto listing = [](const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
    return names;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir() / c.name;
    fs::create_directory(folder);
    const fs::path path = c.make(folder);
    const auto before = listing(folder);
    errors.clear();
    {
      Preferences prefs(path);
      EXPECT_FALSE(prefs.persistent());
      EXPECT_FALSE(prefs.saving());
      ASSERT_EQ(errors.size(), 1u);
      // The expected text joins the closing quote after the path directly to the kind, which ties
      // the description to this path.
      EXPECT_NE(errors[0].find(path.string() + "' " + c.kind), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("left alone and progress is not being saved"), std::string::npos) << errors[0];
      prefs.SetInt("volume", 2);
      EXPECT_EQ(prefs.GetInt("volume"), 2);
      // The change lives in memory, yet Save() reports failure each time without logging again;
      // the error from the opening already said so.
      EXPECT_FALSE(prefs.Save());
      EXPECT_EQ(errors.size(), 1u);
    }
    EXPECT_EQ(listing(folder), before);
    EXPECT_TRUE(AsideFiles(folder).empty());
  }
  EXPECT_EQ(ReadBytes(dir() / "folder" / "prefs.sqlite3" / "inside.txt"), "keep me");
}

// The sql turns a good row into a bad one, and found is the part of the warning that must name the
// key and what is wrong with it.
struct BadRowCase {
  const char* name;
  std::string sql;
  const char* found;
};

// Damage to one row costs one key. The file stays in place, the other keys keep their values, and
// there is a warning instead of an error, in contrast to the damaged files that are moved aside
// whole.
TEST_F(PreferencesTest, ABadRowDropsOnlyItsOwnKey) {
  const BadRowCase cases[] = {
      {"coins past 32 bits", "UPDATE prefs SET int_value = 9223372036854775807 WHERE key = 'Coin'",
       "the key 'Coin' holds 9223372036854775807, past the 32-bit range"},
      {"a fractional number", "UPDATE prefs SET int_value = 2.5 WHERE key = 'Coin'", "the key 'Coin' holds a fractional number"},
      {"both columns empty", "UPDATE prefs SET int_value = NULL WHERE key = 'Coin'", "the key 'Coin' holds no value"},
      {"both columns set", "UPDATE prefs SET text_value = 'x' WHERE key = 'Coin'", "the key 'Coin' holds two values at once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir() / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / "prefs.sqlite3";
    {
      Preferences prefs(file);
      prefs.SetInt("Coin", 777);
      prefs.SetInt("LevelCounter", 41);
      prefs.SetInt("CharacterUnlocked_3", 1);
      prefs.SetString("PlayerName", "Ada");
    }
    // The table's own checks would refuse these rows; a hand with the sqlite3 shell need not ask.
    ASSERT_EQ(RawDb(file).Exec("PRAGMA ignore_check_constraints = ON; " + c.sql), "");
    errors.clear();
    warnings.clear();
    {
      Preferences prefs(file);
      EXPECT_TRUE(prefs.persistent()) << prefs.lastError();
      EXPECT_FALSE(prefs.HasKey("Coin"));
      EXPECT_EQ(prefs.GetInt("Coin", 350), 350);
      EXPECT_EQ(prefs.GetInt("LevelCounter"), 41);
      EXPECT_EQ(prefs.GetInt("CharacterUnlocked_3"), 1);
      EXPECT_EQ(prefs.GetString("PlayerName"), "Ada");
      EXPECT_TRUE(errors.empty()) << errors.front();
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.found), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find("falls back to its default"), std::string::npos) << warnings[0];
      EXPECT_TRUE(AsideFiles(folder).empty());
      // The test has set nothing in this session. The dropped row is itself a pending change, and
      // this save removes it from the file.
      EXPECT_TRUE(prefs.Save());
    }
    // The next save dropped the bad row; the next start is quiet.
    EXPECT_EQ(RawDb(file).Get("Coin"), RawDb::Stored());
    Preferences again(file);
    // Still the single warning from the session before: with the bad row gone there is nothing
    // left to report.
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(again.GetInt("LevelCounter"), 41);
  }
}

// The three keys show three outcomes. "Coin" holds the text "1000", which is dropped rather than
// converted; "LevelCounter" holds -5, below the minimum of 0; "ArenaIndex" holds 3 and stays. Keys
// that are not named, such as "PlayerName", are not checked.
TEST_F(PreferencesTest, RequireIntDropsTextsAndNumbersOutOfRangeOneKeyAtATime) {
  {
    Preferences prefs(File());
    prefs.SetString("Coin", "1000");
    prefs.SetInt("LevelCounter", -5);
    prefs.SetInt("ArenaIndex", 3);
    prefs.SetString("PlayerName", "Ada");
  }
  Preferences prefs(File());
  for (const char* key : {"Coin", "LevelCounter", "ArenaIndex"}) prefs.RequireInt(key, 0, INT32_MAX);
  EXPECT_EQ(prefs.GetInt("Coin", 350), 350);
  // Reading it as a string gives the default as well, so the text was really removed and is not
  // just hidden from GetInt.
  EXPECT_EQ(prefs.GetString("Coin", "gone"), "gone");
  EXPECT_EQ(prefs.GetInt("LevelCounter", 0), 0);
  EXPECT_EQ(prefs.GetInt("ArenaIndex"), 3);
  EXPECT_EQ(prefs.GetString("PlayerName"), "Ada");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("'Coin' holds the text '1000', expected a whole number from 0 to 2147483647"),
            std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("'LevelCounter' holds -5"), std::string::npos) << warnings[1];
  EXPECT_TRUE(errors.empty());
}

// Valid UTF-8 without a NUL is stored as text, so the sqlite3 shell can find and show it;
// everything else goes in as a blob, which keeps its bytes exactly. The choice is made separately
// for the key and for the value.
TEST_F(PreferencesTest, PlainKeysAndTextsAreStoredAsTextOtherBytesAsBlobs) {
  {
    Preferences prefs(File());
    prefs.SetInt("Coin", 777);
    prefs.SetString("PlayerName", "Ada \xe2\x9a\x94");
    prefs.SetString("raw", "\xff\xfe");
    prefs.SetString("nul", "a\0b"s);
    prefs.SetString("surrogate", "\xed\xa0\x80");
    prefs.SetInt("\xc0\xaf", 1);
  }
  RawDb raw(File());
  EXPECT_EQ(raw.Column("SELECT int_value FROM prefs WHERE key = 'Coin'"), std::vector<std::string>{"777"});
  EXPECT_EQ(raw.Column("SELECT text_value FROM prefs WHERE key = 'PlayerName'"),
            std::vector<std::string>{"Ada \xe2\x9a\x94"});
  // Looks a key up by the hex of its bytes, because hex() gives the same digits for text and for a
  // blob: "\xc0\xaf" becomes C0AF in either case. The loop variable is unsigned so that bytes
  // above 127 format as two digits.
  auto typesOf = [&](std::string_view key) {
    std::string hex;
    for (unsigned char ch : key) hex += fmt::format("{:02X}", ch);
    return raw.Column("SELECT typeof(key) || ' ' || typeof(text_value) FROM prefs WHERE hex(key) = '" + hex + "'");
  };
  EXPECT_EQ(typesOf("Coin"), std::vector<std::string>{"text null"});
  EXPECT_EQ(typesOf("PlayerName"), std::vector<std::string>{"text text"});
  EXPECT_EQ(typesOf("raw"), std::vector<std::string>{"text blob"});
  EXPECT_EQ(typesOf("nul"), std::vector<std::string>{"text blob"});
  // These three bytes encode a UTF-16 surrogate. They have the shape of a UTF-8 sequence, but
  // UTF-8 forbids the value, so a check of the bit patterns alone would wrongly store them as
  // text.
  EXPECT_EQ(typesOf("surrogate"), std::vector<std::string>{"text blob"});
  EXPECT_EQ(typesOf("\xc0\xaf"), std::vector<std::string>{"blob null"});
  EXPECT_EQ(raw.Column("PRAGMA user_version"), std::vector<std::string>{"2"});
}

// A file in format 1, where keys and texts are blobs, is converted and not treated as damaged. The
// key x'ff00' cannot become text and shows that such rows survive as well.
TEST_F(PreferencesTest, FilesOfTheBlobFormatAreReadAndBroughtUpToDate) {
  ASSERT_EQ(RawDb(File()).Exec(
                "PRAGMA journal_mode = WAL;"
                "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, int_value INTEGER, text_value BLOB, "
                "CHECK (typeof(key) = 'blob'), CHECK ((int_value IS NULL) <> (text_value IS NULL)), "
                "CHECK (int_value IS NULL OR (typeof(int_value) = 'integer' AND int_value BETWEEN -2147483648 AND "
                "2147483647)), CHECK (text_value IS NULL OR typeof(text_value) = 'blob'));"
                "PRAGMA user_version = 1;"
                "INSERT INTO prefs VALUES(CAST('Coin' AS BLOB), 777, NULL);"
                "INSERT INTO prefs VALUES(CAST('PlayerName' AS BLOB), NULL, CAST('Ada' AS BLOB));"
                "INSERT INTO prefs VALUES(x'ff00', NULL, x'c0af');"),
            "");
  {
    Preferences prefs(File());
    EXPECT_TRUE(prefs.persistent()) << prefs.lastError();
    EXPECT_EQ(prefs.GetInt("Coin"), 777);
    EXPECT_EQ(prefs.GetString("PlayerName"), "Ada");
    EXPECT_EQ(prefs.GetString("\xff\0"s), "\xc0\xaf");
    prefs.SetInt("Coin", 778);
    EXPECT_TRUE(prefs.Save());
  }
  RawDb raw(File());
  EXPECT_EQ(raw.Column("PRAGMA user_version"), std::vector<std::string>{"2"});
  // The comparison with a text literal finds the row only if its key is now text, since SQLite
  // never treats a blob as equal to a text. The same query would return no rows on the old format.
  EXPECT_EQ(raw.Column("SELECT int_value FROM prefs WHERE key = 'Coin'"), std::vector<std::string>{"778"});
  EXPECT_EQ(raw.Column("SELECT text_value FROM prefs WHERE key = 'PlayerName'"), std::vector<std::string>{"Ada"});
  EXPECT_EQ(raw.All().size(), 3u);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(AsideFiles(dir()).empty());
}

// ---------------------------------------------------------------------------------------------
// One owner at a time

// An older build meeting a newer game's progress (a phone whose page came from an old cache) must
// neither move it aside nor write it: the newer game finds it as it left it.
TEST_F(PreferencesTest, ANewerGamesStoreIsKeptAsItIsAndPlayedInMemory) {
  struct Case {
    std::string name;
    std::string sql;  // run on a store of ours holding Coin 440 and LevelCounter 3
    // Whether the store can still read the values: true while the table has the known shape, false
    // when the newer format keeps its data elsewhere. Either way nothing may be written.
    bool valuesRead;
  };
  const Case cases[] = {
      {"the next format, same table", "PRAGMA user_version = 3", true},
      {"a far newer format", "PRAGMA user_version = 70", true},
      {"a newer format with another table",
       "DROP TABLE prefs; CREATE TABLE progress(k, v); INSERT INTO progress VALUES('Coin', 440); "
       "PRAGMA user_version = 3",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir() / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / "prefs.sqlite3";
    {
      Preferences made(file);
      made.SetInt("Coin", 440);
      made.SetInt("LevelCounter", 3);
      ASSERT_TRUE(made.Save());
    }
    // The store has been closed, so this edit lands in a complete file, and the connection closes
    // again before the snapshot is taken.
    RawDb(file).Exec(c.sql);
    const std::string original = Snapshot(file);
    errors.clear();
    {
      Preferences prefs(file);
      EXPECT_FALSE(prefs.persistent());
      EXPECT_TRUE(prefs.madeByNewerVersion());
      // With a known table the player sees 440 from the newer game; with an unknown one the
      // default 350 is served.
      EXPECT_EQ(prefs.GetInt("Coin", 350), c.valuesRead ? 440 : 350);
      EXPECT_EQ(prefs.GetInt("LevelCounter"), c.valuesRead ? 3 : 0);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("saved by a newer version of Whirl Arena"), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("it is kept as it is"), std::string::npos) << errors[0];
      prefs.SetInt("Coin", 1);
      EXPECT_FALSE(prefs.Save()) << "nothing is written over a newer game's file";
    }
    // Checked after the store is destroyed, because its final flush must not write the pending
    // Coin value either.
    EXPECT_TRUE(Snapshot(file) == original) << "the file's bytes changed";
    EXPECT_TRUE(AsideFiles(folder).empty()) << "nothing was moved aside";
  }
}

// The first store to open the file owns it until it is closed. The second gets the saved values
// and an error, and its 99 must reach the file neither through Save() nor through its destructor,
// which runs before the first store's.
TEST_F(PreferencesTest, ASecondStoreOnTheSameFileReadsItButNeverWrites) {
  {
    Preferences first(File());
    first.SetInt("LevelCounter", 41);
    ASSERT_TRUE(first.Save());
    Preferences second(File());
    EXPECT_FALSE(second.persistent());
    EXPECT_EQ(second.GetInt("LevelCounter"), 41);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("is in use by another game process; playing with its saved values, progress of this "
                             "session is kept in memory and not saved"),
              std::string::npos)
        << errors[0];
    second.SetInt("LevelCounter", 99);
    EXPECT_FALSE(second.Save());
    first.SetInt("LevelCounter", 42);
    EXPECT_TRUE(first.Save());
  }
  Preferences after(File());
  // Both stores are closed by now, so ownership is free again and a new store can take it.
  EXPECT_TRUE(after.persistent()) << after.lastError();
  EXPECT_EQ(after.GetInt("LevelCounter"), 42);
  EXPECT_TRUE(AsideFiles(dir()).empty());
}

TEST_F(PreferencesTest, TwoProcessesAtOnceNeverLoseAnUpdate) {
  constexpr int kStart = 41, kMatches = 20;
  {
    Preferences prefs(File());
    prefs.SetInt("LevelCounter", kStart);
  }
  // A starting gate: both children block reading one byte each until the parent has written two.
  // Without it the first child could be done before the second even exists.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char start = 0;
      // If the parent ends without writing, this read sees the end of the pipe instead of waiting
      // forever, and the child exits with a failure code.
      if (read(go[0], &start, 1) != 1) _exit(3);
      Preferences prefs(File());
      const bool owner = prefs.persistent();
      for (int m = 0; m < kMatches; ++m) {
        prefs.SetInt("LevelCounter", prefs.GetInt("LevelCounter") + 1);
        // For the owner every save must succeed, for the other process every save must fail;
        // anything else ends the child with code 4.
        if (prefs.Save() != owner) _exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Exit code 0 means the child owned the store and 10 means it was refused with the right
      // message; other codes are failures. _exit skips the store's destructor, so the file holds
      // only what Save() itself committed.
      if (owner) _exit(0);
      _exit(prefs.lastError().find("in use by another game process") != std::string::npos ? 10 : 5);
    }
  }
  close(go[0]);
  const char start[2] = {'g', 'g'};
  ASSERT_EQ(write(go[1], start, 2), 2);  // both open the store at the same moment
  close(go[1]);
  int owners = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 10) << "child exited with " << WEXITSTATUS(status);
    if (WEXITSTATUS(status) == 0) ++owners;
  }
  EXPECT_GE(owners, 1);
  // Every update the file took was made on top of the one before it.
  Preferences after(File());
  // Usually one child owns the file and the counter ends at 41 + 20 = 61. If the second opens it
  // only after the first has finished, both own it in turn and the result is 81; a lost update
  // would give a lower number.
  EXPECT_EQ(after.GetInt("LevelCounter"), kStart + kMatches * owners);
}

// ---------------------------------------------------------------------------------------------
// A real full disk

// A RAM disk of our own, so "no space left" is the kernel's answer and not a simulation.
class SmallDisk {
 public:
  // Mounting needs privileges, so failure is an expected result. It is kept in a flag the test
  // asks for, and the test then skips.
  SmallDisk(const fs::path& where, int kilobytes) : _where(where) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    _mounted = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    // A lazy unmount succeeds even while a file on the disk is still open. The mount has to be
    // gone before the fixture deletes the folder.
    if (_mounted) umount2(_where.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return _mounted; }
  /// Writes a filler file until the disk refuses another byte.
  void Fill() {
    std::FILE* out = std::fopen((_where / "filler").c_str(), "wb");
    if (out == nullptr) return;
    // Without a buffer each write reaches the disk directly, so its result tells whether there was
    // room. Whole 4096-byte blocks are written first, then single bytes use up whatever a block no
    // longer fits into.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), out) == block.size()) {
    }
    while (std::fputc('f', out) != EOF) {
    }
    std::fclose(out);
  }
  void Free() { fs::remove(_where / "filler"); }

 private:
  fs::path _where;
  bool _mounted = false;
};

TEST_F(PreferencesTest, AFullDiskKeepsAValidStoreAndSavesOnceThereIsRoom) {
  SmallDisk disk(dir() / "disk", 256);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the rlimit test covers the write path";
  const fs::path file = dir() / "disk" / "prefs.sqlite3";
  {
    Preferences prefs(file);
    prefs.SetInt("Coin", 777);
    prefs.SetInt("LevelCounter", 41);
    prefs.SetString("PlayerName", "Ada");
    ASSERT_TRUE(prefs.Save()) << prefs.lastError();
  }
  // The store is closed, so the main file is complete and its bytes can be compared after the
  // failed session.
  const std::string before = ReadBytes(file);
  disk.Fill();
  errors.clear();
  {
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("Coin"), 777);
    EXPECT_EQ(prefs.GetInt("LevelCounter"), 41);
    EXPECT_EQ(prefs.GetString("PlayerName"), "Ada");
    // Reading still works, but the store has to find out at opening that it cannot write, so that
    // the player is told before progress is lost.
    EXPECT_FALSE(prefs.saving());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be written"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("progress is not being saved"), std::string::npos) << errors[0];
    EXPECT_TRUE(AsideFiles(dir() / "disk").empty());
    EXPECT_EQ(ReadBytes(file), before);

    prefs.SetInt("Coin", 900);
    EXPECT_FALSE(prefs.Save());
    EXPECT_FALSE(prefs.Save());
    // Two more failed saves add no message: the same trouble is logged once and not on each
    // attempt.
    EXPECT_EQ(errors.size(), 1u) << errors.back();
    disk.Free();
    // The same store object recovers. The value 900 was kept in memory through the failures and is
    // written once there is room.
    EXPECT_TRUE(prefs.Save()) << prefs.lastError();
    EXPECT_TRUE(prefs.saving());
  }
  Preferences reopened(file);
  EXPECT_EQ(reopened.GetInt("Coin"), 900);
  EXPECT_EQ(reopened.GetInt("LevelCounter"), 41);
}

// Unlike the previous test there is no file to begin with, so even creating the store fails. It
// must say so, hold the value in memory and write it when space returns, without being opened
// again.
TEST_F(PreferencesTest, AFreshStoreOnAFullDiskSaysItIsNotSavingUntilThereIsRoom) {
  SmallDisk disk(dir() / "disk", 128);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const fs::path file = dir() / "disk" / "prefs.sqlite3";
  disk.Fill();
  Preferences prefs(file);
  EXPECT_FALSE(prefs.saving());
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("not being saved"), std::string::npos) << errors[0];
  prefs.SetInt("Coin", 2780);
  EXPECT_FALSE(prefs.Save());
  EXPECT_FALSE(prefs.saving());
  disk.Free();
  EXPECT_TRUE(prefs.Save()) << prefs.lastError();
  EXPECT_TRUE(prefs.saving());
  EXPECT_EQ(RawDb(file).Get("Coin"), RawDb::Stored(int64_t{2780}));
}

// ---------------------------------------------------------------------------------------------
// Where the messages go

TEST_F(PreferencesTest, StoreMessagesReachTheEventLogOpenedAfterThem) {
  // The damaged file makes the store log an error while the engine is being constructed, before
  // any event log is open.
  WriteBytes(File(), "not a store " + AllBytes(3000));
  const fs::path log = dir() / "events.jsonl";
  {
    engine::EngineSettings settings;
    settings.preferencesPath = File();
    engine::Engine engine(settings);
    ASSERT_TRUE(engine.events().Open(log));
  }
  const std::string text = ReadBytes(log);
  // The early message must be the very first line of the log, so it was held back and written
  // ahead of anything logged after the opening.
  const auto firstLine = text.substr(0, text.find('\n'));
  EXPECT_NE(firstLine.find(R"("ev":"log")"), std::string::npos) << firstLine;
  EXPECT_NE(firstLine.find(R"("level":"error")"), std::string::npos) << firstLine;
  EXPECT_NE(firstLine.find("moved it to"), std::string::npos) << firstLine;
}

// ---------------------------------------------------------------------------------------------
// Nowhere to write

TEST_F(PreferencesTest, UnwritableLocationRunsInMemoryAndLogsOnce) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& folder)> prepare;
    // Marks the case that depends on folder permissions and so cannot run as root; the other fails
    // for every user.
    bool needsPermissions;
  };
  const Case cases[] = {
      {"parent is a regular file",
       [](const fs::path& folder) {
         WriteBytes(folder / "blocker", "x");
         return folder / "blocker" / "prefs.sqlite3";
       },
       false},
      {"read-only folder",
       [](const fs::path& folder) {
         fs::create_directory(folder / "ro");
         fs::permissions(folder / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return folder / "ro" / "prefs.sqlite3";
       },
       true},
  };
  // mkdtemp creates a folder only its owner may enter. The child may run as another user, who must
  // be able to pass through it, or the case would fail for the wrong reason.
  fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir() / c.name;
    fs::create_directory(folder);
    const fs::path file = c.prepare(folder);
    const std::string report = RunInChild([&](ChildChecks& check) {
      if (c.needsPermissions && !DropRootIfNeeded(check)) return;
      // This clears the child's copy of the list. The count that follows belongs to the child, so
      // it goes through check and not through gtest.
      errors.clear();
      Preferences prefs(file);
      check.Check(!prefs.persistent(), "store claims to be persistent");
      check.Check(errors.size() == 1, "expected one error at open, got " + std::to_string(errors.size()));
      check.Check(!errors.empty() && errors[0].find(file.string()) != std::string::npos, "error does not name the file");
      check.Check(!prefs.lastError().empty(), "lastError is empty");
      prefs.SetInt("volume", 4);
      check.Check(prefs.GetInt("volume") == 4, "value not kept in memory");
      // Three saves stand for a game that keeps trying; each must report failure, and the error
      // count after them must still be one.
      for (int frame = 0; frame < 3; ++frame) check.Check(!prefs.Save(), "Save() reported success");
      check.Check(errors.size() == 1, "Save() logged again: " + std::to_string(errors.size()) + " errors");
      check.Check(!fs::exists(file), "a file appeared");
    });
    if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
  }
}

// The store is written and closed first, so the values are all in the main file. The reader then
// cannot create any side file in the folder, yet has to serve what was saved.
TEST_F(PreferencesTest, ReadOnlyFolderStillServesSavedValues) {
  const fs::path folder = dir() / "ro";
  fs::create_directory(folder);
  const fs::path file = folder / "prefs.sqlite3";
  {
    Preferences prefs(file);
    prefs.SetInt("volume", 6);
    prefs.SetString("name", "saved");
  }
  fs::permissions(dir(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string before = ReadBytes(file);
  // Dropping root comes before the store is opened, because the folder's permissions would not
  // stop root from writing.
  const std::string report = RunInChild([&](ChildChecks& check) {
    if (!DropRootIfNeeded(check)) return;
    Preferences prefs(file);
    check.Check(!prefs.persistent(), "store claims to be persistent");
    check.Check(prefs.GetInt("volume") == 6, "saved int not served: " + prefs.lastError());
    check.Check(prefs.GetString("name") == "saved", "saved string not served");
    check.Check(errors.size() == 1, "expected one error, got " + std::to_string(errors.size()));
    prefs.SetInt("volume", 1);
    check.Check(!prefs.Save(), "Save() reported success");
    check.Check(errors.size() == 1, "Save() logged again");
  });
  if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_TRUE(AsideFiles(folder).empty());
}

TEST_F(PreferencesTest, FullDiskRollsBackAndRetriesLater) {
  const fs::path file = File();
  const std::string big = AllBytes(8000);
  const std::string report = RunInChild([&](ChildChecks& check) {
    // The signal setting and the file size limit apply to the whole process, which is why this
    // test runs in a child.
    signal(SIGXFSZ, SIG_IGN);  // an oversized write fails with EFBIG instead of killing us
    Preferences prefs(file);
    prefs.SetInt("score", 1);
    prefs.SetString("name", "before");
    check.Check(prefs.Save(), "first save failed");

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again later without privileges. With 40 values of 8000 bytes, 320,000 in all, the save
    // cannot stay within 64 KiB.
    const rlimit full{64 * 1024, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    prefs.SetInt("score", 2);
    prefs.SetString("name", "after");
    for (int i = 0; i < 40; ++i) prefs.SetString("big" + std::to_string(i), big);
    errors.clear();
    check.Check(!prefs.Save(), "save on a full disk reported success");
    check.Check(errors.size() == 1, "expected one error, got " + std::to_string(errors.size()));
    check.Check(!prefs.lastError().empty(), "lastError is empty");
    check.Check(!prefs.Save(), "second save on a full disk reported success");
    check.Check(errors.size() == 1, "the same failure was logged twice");
    check.Check(prefs.GetInt("score") == 2 && prefs.GetString("name") == "after", "memory lost the changes");
    {
      // Looks at the file while the store still holds the unsaved changes. The old score, the old
      // name and exactly two rows show that the failed save left nothing behind.
      RawDb raw(file);
      check.Check(raw.Get("score") == RawDb::Stored(int64_t{1}), "score was partly written");
      check.Check(raw.Get("name") == RawDb::Stored("before"s), "name was partly written");
      check.Check(raw.All().size() == 2, "some big values were written");
      check.Check(raw.Column("PRAGMA integrity_check") == std::vector<std::string>{"ok"}, "file damaged");
    }

    setrlimit(RLIMIT_FSIZE, &limit);  // space freed
    check.Check(prefs.Save(), "save after space came back failed: " + prefs.lastError());
    check.Check(prefs.lastError().empty(), "lastError kept after a good save");
    RawDb raw(file);
    check.Check(raw.Get("score") == RawDb::Stored(int64_t{2}), "score not written on retry");
    // The retry has to write everything that was pending: score, name and the 40 big values make
    // 42 rows.
    check.Check(raw.All().size() == 42, "not every key written on retry");
  });
  EXPECT_EQ(report, "");
  Preferences reopened(file);
  EXPECT_EQ(reopened.GetInt("score"), 2);
  EXPECT_EQ(reopened.GetString("name"), "after");
  EXPECT_TRUE(reopened.GetString("big39") == big);
}

// ---------------------------------------------------------------------------------------------
// Default location

TEST_F(PreferencesTest, DefaultPathFollowsXdgThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    fs::path expectedBase;  // relative to the temp dir
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", (dir() / "xdg").string(), "xdg"},
      {"XDG_DATA_HOME unset", std::nullopt, "home/.local/share"},
      {"XDG_DATA_HOME empty", ""s, "home/.local/share"},
      {"XDG_DATA_HOME relative", "relative/data"s, "home/.local/share"},
  };
  EnvVar xdg("XDG_DATA_HOME");
  EnvVar home("HOME");
  home.Set((dir() / "home").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xdg.Set(c.xdg);
    const fs::path path = Preferences::DefaultPath();
    EXPECT_EQ(path, dir() / c.expectedBase / "whirl-arena" / "prefs.sqlite3");
    // Asking for the path also creates its folder, so a store can be opened there right away.
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
  }
}

// ---------------------------------------------------------------------------------------------
// Crash safety: a child saves in a loop and is killed at random moments.

constexpr int kCounterKeys = 6;

// Each flush gives all these keys the same number, so any two that differ reveal a flush that was
// only partly applied.
std::string CounterKey(int i) { return "counter" + std::to_string(i); }

// A label whose length changes with the counter, so flushes span several pages of varying count.
std::string Label(int counter) {
  std::string text;
  // The length runs through 1500, 3200, 4900, 6600 and 8300 bytes as the counter grows. Pieces are
  // added whole, so the text may end slightly longer: counter 12 asks for 4900 bytes and gets 1634
  // pieces of three, 4902 bytes.
  const size_t length = 1500 + static_cast<size_t>(counter % 5) * 1700;
  while (text.size() < length) text += std::to_string(counter) + "|";
  return text;
}

// Continues from the counter in the file, so the numbers keep rising from one killed child to the
// next. It leaves only through _exit with a code, which the parent can tell from the kill it sent.
[[noreturn]] void SaveForever(const fs::path& file, int reportFd) {
  Preferences prefs(file);
  if (!prefs.persistent()) _exit(2);
  for (int counter = prefs.GetInt(CounterKey(0)) + 1;; ++counter) {
    for (int i = 0; i < kCounterKeys; ++i) prefs.SetInt(CounterKey(i), counter);
    prefs.SetString("label", Label(counter));
    // The key appears and disappears on alternate flushes, so a delete that was lost or applied on
    // its own shows up as a mismatch with the counter.
    if (counter % 2 == 0) prefs.SetInt("even", counter);
    else prefs.DeleteKey("even");
    if (!prefs.Save()) _exit(3);
    // The number is sent only after Save() has returned, so a reported flush must be in the file.
    // Should the parent stop reading, the write fails and the loop ends.
    if (write(reportFd, &counter, sizeof counter) != sizeof counter) _exit(4);
  }
}

// Checks the file holds one consistent flush and returns its counter (0 before the first one).
int CheckConsistentFlush(const fs::path& file, std::vector<std::string>& errors) {
  {
    // This connection is closed before the store opens, so the store does not have to share the
    // file with it.
    RawDb raw(file);
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  }
  Preferences prefs(file);
  EXPECT_TRUE(prefs.persistent()) << prefs.lastError();
  EXPECT_TRUE(errors.empty()) << errors.front();
  const int counter = prefs.GetInt(CounterKey(0));
  for (int i = 0; i < kCounterKeys; ++i) {
    // At counter 0 no flush has ever completed, so none of the keys may exist. From 1 on all of
    // them must exist with the same value, and the label must be the one made for that number.
    EXPECT_EQ(prefs.HasKey(CounterKey(i)), counter != 0) << CounterKey(i);
    EXPECT_EQ(prefs.GetInt(CounterKey(i)), counter) << CounterKey(i);
  }
  EXPECT_TRUE(prefs.GetString("label") == (counter == 0 ? "" : Label(counter))) << "label of another flush";
  EXPECT_EQ(prefs.HasKey("even"), counter != 0 && counter % 2 == 0);
  return counter;
}

// The same fixture under a name of its own, so that a gtest filter can choose or leave out this
// long test separately.
class PreferencesCrashSafety : public PreferencesTest {};

TEST_F(PreferencesCrashSafety, KilledMidSaveKeepsLastOrPreviousFlush) {
  constexpr int kKills = 240;
  // The fixed seed repeats the same sequence of delays in each run. Where a kill lands still
  // depends on how the system schedules the two processes.
  std::mt19937 random(20240613);
  const fs::path file = File();
  int verified = 0;        // the counter the file held before this round's child started
  int waitedRounds = 0;
  int aheadOfReport = 0;  // kills that landed after a commit but before its report
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SaveForever(file, fds[1]);
    }
    close(fds[1]);

    // If this round's child reports nothing, the file must hold what the last round verified, or
    // one flush more.
    int lastReported = verified;
    // Most rounds wait for one flush so the kill lands inside the save loop; the rest strike
    // while the child may still be opening the file or recovering the previous kill's WAL.
    if (round % 6 != 0) {
      pollfd ready{fds[0], POLLIN, 0};
      // Waits up to twenty seconds for the first report and leaves it in the pipe, to be read with
      // the others below. A child that exits early also ends the wait, and the check of its status
      // then catches it.
      ASSERT_EQ(poll(&ready, 1, 20000), 1) << "child never completed a flush";
      ++waitedRounds;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Only death by signal is expected. A child that could not open, save or report ends with its
    // own exit code, which is shown here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited by itself with " << WEXITSTATUS(status);

    int counter = 0;
    while (read(fds[0], &counter, sizeof counter) == sizeof counter) lastReported = counter;
    // The loop before this ends because the parent closed its write end and the child is dead; the
    // reports already in the pipe survive the kill and the last one wins.
    close(fds[0]);

    const int found = CheckConsistentFlush(file, errors);
    // The child reports after Save() returns, so the file may be one flush ahead of the report.
    EXPECT_TRUE(found == lastReported || found == lastReported + 1)
        << "file holds " << found << ", last reported flush " << lastReported;
    // The checks above do not stop the test by themselves. Continuing would build on a file
    // already known to be wrong and bury the first failure under later ones.
    if (HasFailure()) return;
    if (found == lastReported + 1) ++aheadOfReport;
    verified = found;
  }
  // Each waited round completed at least one flush beyond the previous state. With every sixth of
  // the 240 rounds not waiting, that makes 200, and the final counter can be no lower.
  EXPECT_GE(verified, waitedRounds);
  RecordProperty("flushes", verified);
  RecordProperty("killedBetweenCommitAndReport", aheadOfReport);
  EXPECT_TRUE(AsideFiles(dir()).empty());
}

// Replays the kept fuzzer inputs as an ordinary test, so an input that once caused trouble is
// tried again on each run.
TEST(PreferencesFuzzCorpus, EveryKeptInputIsHandled) {
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(WHIRL_FUZZ_CORPUS_DIR) / "prefs")) {
    const std::string bytes = ReadBytes(entry.path());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
        << entry.path();
    ++inputs;
  }
  // An empty folder would let the loop pass without checking anything, so at least one input is
  // required.
  EXPECT_GT(inputs, 0);
  // There is no fixture here to restore the console, so it is switched on for the tests that
  // follow, whatever the inputs did to it.
  engine::Log::SetConsoleEnabled(true);
}

}  // namespace

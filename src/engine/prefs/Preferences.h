#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Log.h"

struct sqlite3;

namespace engine {

/// The player's persistent key-value settings (volume, best score, last arena…), kept in one
/// SQLite file. Everything is read into memory when the store opens; Set*/Delete* only change
/// memory, and Save() writes the changed keys to the file in a single transaction.
///
/// Only a file SQLite reports as damaged or not a database, or one with another schema, is moved
/// aside (the game then starts from defaults); a row with a value we never write drops that key
/// alone. Any other failure (full disk, no rights, a path that is a folder) leaves the file where
/// it is: the store plays on in memory with what it could read, says that progress is not being
/// saved, and tries writing again at every Save() when that is safe. One process owns a store at
/// a time; a second one reads it and keeps its own progress in memory. Messages go to the log and,
/// when the console is silenced, to standard error. Not thread-safe: use it from one thread.
class Preferences {
 public:
  /// Opens (or creates) the store at `file`; an empty path keeps everything in memory only.
  /// Never throws for file problems: they are logged and reported by persistent()/lastError().
  explicit Preferences(std::filesystem::path file);
  /// Flushes unsaved changes (as Save()) and closes the file.
  ~Preferences();

  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  /// `$XDG_DATA_HOME/whirl-arena/prefs.sqlite3`, else `$HOME/.local/share/whirl-arena/...`
  /// (a relative XDG_DATA_HOME is ignored, as XDG asks); creates the folder when it can.
  /// Falls back to `prefs.sqlite3` in the working folder when no home is known.
  static std::filesystem::path DefaultPath();

  /// The int stored under `key`; `defaultValue` when the key is missing or holds a string.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// Stores an int under `key`, replacing whatever it held (in memory until Save()).
  void SetInt(std::string_view key, int value);
  /// The string stored under `key` (any bytes); `defaultValue` when missing or holding an int.
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  /// Stores a string (any bytes, NULs included) under `key` (in memory until Save()).
  void SetString(std::string_view key, std::string_view value);
  /// True when `key` holds a value of either kind.
  bool HasKey(std::string_view key) const;
  /// Every key with its value, in key order (what a replay keeps of the progress it started from).
  void ForEach(const std::function<void(const std::string& key, const std::variant<int, std::string>& value)>& visit) const;
  /// Removes `key` (no-op when missing); the file forgets it at the next Save().
  void DeleteKey(std::string_view key);
  /// Removes every key; the file is emptied at the next Save().
  void DeleteAll();

  /// Drops the value of `key` (logging it once, and from the file at the next Save()) unless it
  /// is a whole number from `min` to `max`: a text or an out-of-range number then reads as
  /// missing, so the caller's default applies.
  void RequireInt(std::string_view key, int min, int max);

  /// Writes every change since the last successful Save() in one transaction. True when the file
  /// now matches memory (or nothing needed writing, or the store is in memory by request).
  /// On failure nothing is written, the changes stay pending for the next call, and the error is
  /// logged once until the failure changes or a Save() succeeds.
  bool Save();

  /// Called with the file's path after every flush that wrote to it, on the flushing thread.
  /// Platforms whose files need copying to lasting storage hang that here (the web build syncs
  /// its IndexedDB copy). One hook per process; an empty function removes it.
  static void SetAfterFlush(std::function<void(const std::filesystem::path&)> hook);

  /// With `on`, every flush also folds the write-ahead log back into the file and empties it, so
  /// the file alone holds everything saved. Platforms that copy the file to lasting storage
  /// after each flush (the web build) need that; elsewhere the log stays, as SQLite likes it.
  static void SetCompactAfterFlush(bool on);

  /// True when the file was saved by a newer version of the game: it is kept as it is, read when
  /// its table still has our shape, and never written.
  bool madeByNewerVersion() const { return _newerVersion; }

  /// The file this store was opened with (empty for an in-memory store).
  const std::filesystem::path& path() const { return _path; }
  /// True while changes can reach the file; false in memory (by request or after a failure).
  bool persistent() const { return _db != nullptr; }
  /// True while progress is being saved: a file store whose last Save() (if any) succeeded.
  bool saving() const { return _db != nullptr && !_saveFailed; }
  /// The most recent open, move-aside or save failure; empty when none since the last good Save().
  std::string lastError() const { return _lastError; }

 private:
  using Value = std::variant<int, std::string>;

  void Open();
  bool TakeOwnership(bool create);
  void Retry();
  void Reopen();
  std::string CannotCreate() const;
  void Report(Log::Level level, const std::string& message);
  void StayInMemory(std::string reason);
  std::string Flush();
  void CloseDb();
  void Fail(std::string message);
  void Set(std::string_view key, Value value);

  std::filesystem::path _path;
  sqlite3* _db = nullptr;
  std::map<std::string, Value, std::less<>> _values;
  // Keys written or deleted since the last successful flush.
  std::set<std::string, std::less<>> _dirty;
  // DeleteAll() since the last flush: the file's table is emptied before the dirty keys go in.
  bool _clearFile = false;
  // Why the store is in memory only after a failure (empty when it is persistent or by request).
  std::string _memoryOnlyReason;
  std::string _lastError;
  std::string _lastLogged;
  // Held (with its lock) for as long as this process owns the store; -1 when it does not.
  int _ownerFd = -1;
  int _ownerError = 0;
  // Writing failed for a reason that may pass (a full disk): Save() tries to open it again.
  bool _retryWrites = false;
  bool _saveFailed = false;
  bool _newerVersion = false;
};

}  // namespace engine

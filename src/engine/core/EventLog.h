#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The fields' type only: building them takes <nlohmann/json.hpp>, in the files that do.
#include <nlohmann/json_fwd.hpp>

namespace engine {

class Time;

/// The game's own record of a match: one JSON object per line, in the order events happen.
/// Every line starts with `ev`, `frame`, `t` (game seconds) and `rt` (real seconds since the
/// scene loaded). Writing is optional (a file, an in-memory capture for tests, or neither).
class EventLog {
 public:
  using Fields = nlohmann::ordered_json;

  EventLog() = default;
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  /// Starts writing to `path` (truncating it); false with a logged error when it cannot.
  /// Lines held (see HoldUntilOpen) are written first.
  bool Open(const std::filesystem::path& path);
  /// Closes the file; false when any line could not be written (see writeError()).
  bool Close();
  /// Keeps every line in memory too (tests read `lines()`); held lines join it first.
  void SetCapture(bool capture);
  /// While on, lines emitted with neither a file nor a capture active are kept, and handed to
  /// the first file or capture that opens (lines from before anyone could open the log).
  void HoldUntilOpen(bool hold) { _holding = hold; }
  /// Why writing the file failed (a full disk, an I/O error), or "" while every line got out.
  /// Checked at every flush and at Close(); the first failure is kept.
  [[nodiscard]] const std::string& writeError() const { return _writeError; }
  [[nodiscard]] const std::vector<std::string>& lines() const { return _lines; }
  void ClearCapture() { _lines.clear(); }
  [[nodiscard]] bool active() const { return _file != nullptr || _capture; }
  /// True when an Emit now would be written or kept: hot callers skip building their fields
  /// otherwise (a played match without --events writes nothing, and needs none of them).
  [[nodiscard]] bool wanted() const { return active() || _holding; }

  /// The clock that stamps lines (the running scene's).
  void SetClock(const Time* time) { _time = time; }

  /// Writes one event; `fields` must be an object (or null for none).
  void Emit(std::string_view ev, const Fields& fields);
  /// Writes one event with no fields but the common ones.
  void Emit(std::string_view ev);
  /// Pushes buffered lines to the file; false when they could not be written.
  bool Flush();

 private:
  void NoteWriteError();

  std::FILE* _file = nullptr;
  std::string _writeError;
  bool _holding = false;
  std::vector<std::string> _held;
  bool _capture = false;
  std::vector<std::string> _lines;
  const Time* _time = nullptr;
};

}  // namespace engine

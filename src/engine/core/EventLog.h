#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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
  bool Open(const std::filesystem::path& path);
  void Close();
  /// Keeps every line in memory too (tests read `lines()`).
  void SetCapture(bool capture) { _capture = capture; }
  [[nodiscard]] const std::vector<std::string>& lines() const { return _lines; }
  void ClearCapture() { _lines.clear(); }
  [[nodiscard]] bool active() const { return _file != nullptr || _capture; }

  /// The clock that stamps lines (the running scene's).
  void SetClock(const Time* time) { _time = time; }

  /// Writes one event; `fields` must be an object (or null for none).
  void Emit(std::string_view ev, const Fields& fields = nullptr);
  void Flush();

 private:
  std::FILE* _file = nullptr;
  bool _capture = false;
  std::vector<std::string> _lines;
  const Time* _time = nullptr;
};

}  // namespace engine

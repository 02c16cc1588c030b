/*
 * Turns game events into single-line JSON text and sends each to a file, an in-memory capture or
 * both, or to a holding list while neither is active. Held lines move to whichever opens first, so
 * a later one starts without them. Write failures surface at a flush or close, not at the Emit
 * that met them.
 */
#include "engine/core/EventLog.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Four decimals keep the file readable; the values are exact functions of the frame count.
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }
}  // namespace

EventLog::~EventLog() { Close(); }

bool EventLog::Open(const std::filesystem::path& path) {
  Close();
  _writeError.clear();
  _file = std::fopen(path.c_str(), "w");
  if (!_file) {
    _writeError = std::generic_category().message(errno);
    Log::Error("Cannot write the event log to " + path.string());
    // Held lines stay held after a failed open, so a later Open or SetCapture still gets them.
    return false;
  }
  for (const std::string& line : _held) {
    std::fputs(line.c_str(), _file);
    std::fputc('\n', _file);
  }
  _held.clear();
  return true;
}

void EventLog::SetCapture(bool capture) {
  _capture = capture;
  if (!capture) return;
  for (std::string& line : _held) _lines.push_back(std::move(line));
  _held.clear();
}

void EventLog::NoteWriteError() {
  if (!_writeError.empty()) return;
  // The stream's error flag outlasts the write that set it, so fflush can succeed with errno still
  // 0; EIO then stands in.
  _writeError = std::generic_category().message(errno != 0 ? errno : EIO);
}

bool EventLog::Close() {
  if (!_file) return _writeError.empty();
  errno = 0;
  if (std::fflush(_file) != 0 || std::ferror(_file) != 0) NoteWriteError();
  errno = 0;
  if (std::fclose(_file) != 0) NoteWriteError();
  _file = nullptr;
  return _writeError.empty();
}

void EventLog::Emit(std::string_view ev, const Fields& fields) {
  if (!wanted()) return;
  Fields line;
  // Keys keep insertion order, so the common ones lead; a field of the same name replaces the
  // value in place.
  line["ev"] = ev;
  line["frame"] = _time ? _time->frameCount() : 0;
  line["t"] = _time ? Round4(_time->time()) : 0.0;
  line["rt"] = _time ? Round4(_time->realtime()) : 0.0;
  // A null Fields, as the one-argument Emit passes, adds nothing.
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  }
  // Names and log texts may hold any bytes: replace what is not UTF-8 instead of failing.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!active()) {
    _held.push_back(std::move(text));
    return;
  }
  if (_file) {
    std::fputs(text.c_str(), _file);
    std::fputc('\n', _file);
  }
  if (_capture) _lines.push_back(std::move(text));
}

void EventLog::Emit(std::string_view ev) { Emit(ev, Fields()); }

bool EventLog::Flush() {
  if (!_file) return _writeError.empty();
  errno = 0;
  if (std::fflush(_file) != 0 || std::ferror(_file) != 0) NoteWriteError();
  return _writeError.empty();
}

}  // namespace engine

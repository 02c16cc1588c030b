#include "engine/core/EventLog.h"

#include <cmath>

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
  _file = std::fopen(path.c_str(), "w");
  if (!_file) {
    Log::Error("Cannot write the event log to " + path.string());
    return false;
  }
  return true;
}

void EventLog::Close() {
  if (_file) {
    std::fflush(_file);
    std::fclose(_file);
    _file = nullptr;
  }
}

void EventLog::Emit(std::string_view ev, const Fields& fields) {
  if (!active()) return;
  Fields line;
  line["ev"] = ev;
  line["frame"] = _time ? _time->frameCount() : 0;
  line["t"] = _time ? Round4(_time->time()) : 0.0;
  line["rt"] = _time ? Round4(_time->realtime()) : 0.0;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  }
  // Names and log texts may hold any bytes: replace what is not UTF-8 instead of failing.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (_file) {
    std::fputs(text.c_str(), _file);
    std::fputc('\n', _file);
  }
  if (_capture) _lines.push_back(std::move(text));
}

void EventLog::Flush() {
  if (_file) std::fflush(_file);
}

}  // namespace engine

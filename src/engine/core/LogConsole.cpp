/*
 * Formats one console line from a level, a text and a time, stamped in local time to the
 * millisecond and ended with a newline.
 */
#include "engine/core/LogConsole.h"

#include <cstdio>
#include <ctime>

namespace engine {

// spdlog's default pattern, "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v", for the logger named "whirl".
std::string LogConsole::Line(Log::Level level, std::string_view text, std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  // The remainder keeps only the part below a second: 1234567 ms gives 567.
  const auto millis = static_cast<int>(duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // A four-digit year with "warning", the longest level name, takes 44 characters plus the
  // terminator.
  char stamp[48];
  const int n = std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] [whirl] [%s] ",
                              local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec, millis, Log::LevelName(level));
  std::string line(stamp, n > 0 ? static_cast<std::size_t>(n) : 0);
  line.append(text);
  line += '\n';
  return line;
}

}  // namespace engine

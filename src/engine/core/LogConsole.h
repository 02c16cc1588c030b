#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

/// Where the log's console lines go: stderr, one line each, in the shape
/// "[2027-01-01 01:13:16.123] [whirl] [warning] text" (local time). The desktop writes them through
/// spdlog (coloured on a terminal); the page writes Line's text with the C library alone, since
/// spdlog's formatter and its calendar code would be a tenth of the page's download for one line.
/// The page tells a line's level by its "[warning]" / "[error]".
class LogConsole {
 public:
  static void Write(Log::Level level, std::string_view text);
  /// The line spdlog's default pattern writes for this text at this time, newline included.
  static std::string Line(Log::Level level, std::string_view text, std::chrono::system_clock::time_point when);
};

}  // namespace engine

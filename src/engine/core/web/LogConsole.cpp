/*
 * Has Line build the output from level, text and current time, then writes it to stderr, flushed
 * per message.
 */
#include "engine/core/LogConsole.h"

#include <cstdio>

namespace engine {

void LogConsole::Write(Log::Level level, std::string_view text) {
  const std::string line = Line(level, text, std::chrono::system_clock::now());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace engine

/*
 * Routes log messages to a colored spdlog logger on stderr, at the matching severity.
 */
#include "engine/core/LogConsole.h"

#include <memory>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {

void LogConsole::Write(Log::Level level, std::string_view text) {
  // Made once, on the first call: spdlog throws when a name is registered twice.
  static const std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_mt("whirl");
  switch (level) {
    case Log::Level::Info: logger->info("{}", text); break;
    case Log::Level::Warning: logger->warn("{}", text); break;
    case Log::Level::Error: logger->error("{}", text); break;
  }
}

}  // namespace engine

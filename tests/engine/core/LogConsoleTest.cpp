// The page writes its console lines without spdlog; they must read as the desktop's do, since the
// page sorts them by their "[warning]" / "[error]" and people read both. Each line is checked
// against spdlog's own default formatter at the same moment.
#include <gtest/gtest.h>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include "engine/core/LogConsole.h"

namespace {

using Clock = std::chrono::system_clock;
using engine::Log;

std::string SpdlogLine(spdlog::level::level_enum level, std::string_view text, Clock::time_point when) {
  spdlog::pattern_formatter formatter;
  const spdlog::details::log_msg msg(when, spdlog::source_loc{}, "whirl", level,
                                     spdlog::string_view_t(text.data(), text.size()));
  spdlog::memory_buf_t out;
  formatter.format(msg, out);
  return std::string(out.data(), out.size());
}

TEST(LogConsole, ThePagesLineIsSpdlogsDefaultLine) {
  struct Case {
    Log::Level level;
    spdlog::level::level_enum spdlogLevel;
    std::string_view text;
    long long millisSinceEpoch;  // the sub-second part is padded to three digits
  };
  const Case cases[] = {
      {Log::Level::Info, spdlog::level::info, "Navigation mesh baked (85 polygons)", 1798766000000},
      {Log::Level::Warning, spdlog::level::warn, "braces {} and 100% stay as they are", 1798766000005},
      {Log::Level::Error, spdlog::level::err, "Zoë's sword: ünbound", 1798766059999},
      {Log::Level::Warning, spdlog::level::warn, "", 1798761599042},  // a second before a midnight (UTC)
      {Log::Level::Info, spdlog::level::info, "first of the year", 1798761600000},
  };
  for (const Case& c : cases) {
    const Clock::time_point when{std::chrono::milliseconds(c.millisSinceEpoch)};
    EXPECT_EQ(engine::LogConsole::Line(c.level, c.text, when), SpdlogLine(c.spdlogLevel, c.text, when))
        << "text \"" << c.text << "\" at " << c.millisSinceEpoch << " ms";
  }
}

}  // namespace

/*
 * Plays whole matches from fixed seeds and compares what they leave behind. PlayOnce returns a
 * match's event lines and can hand out its summary, and Count tallies the lines of one event type.
 * The tests require equal logs for equal seeds, equal summaries with and without logging, and a
 * match that has fighting and an outcome.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

std::vector<std::string> PlayOnce(std::uint64_t seed, MatchSummary* summary = nullptr) {
  test::PlayedMatch played = test::PlaySeededMatch(seed);
  // When the match ended without a summary, the caller's object keeps its earlier content.
  if (played.summary && summary) *summary = *played.summary;
  return played.lines;
}

int Count(const std::vector<std::string>& lines, const char* ev) {
  // The closing quote is part of the needle, so counting "hit" does not also count a longer event
  // name that begins with it.
  const std::string needle = std::string("{\"ev\":\"") + ev + "\"";
  int n = 0;
  for (auto& l : lines) n += l.rfind(needle, 0) == 0 ? 1 : 0;
  return n;
}

TEST(HeadlessMatch, SameSeedWritesTheSameEventLogByteForByte) {
  const auto first = PlayOnce(11);
  const auto second = PlayOnce(11);
  // Asserted first, because the loop indexes both logs by the length of the first.
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "line " << i;
}

TEST(HeadlessMatch, AMatchNobodyLogsPlaysOutAsTheLoggedOne) {
  // Hot lines are built only for a log that keeps them: skipping them must change nothing else.
  for (const std::uint64_t seed : {3u, 8u}) {
    SCOPED_TRACE(seed);
    const test::PlayedMatch logged = test::PlaySeededMatch(seed, true);
    const test::PlayedMatch unlogged = test::PlaySeededMatch(seed, false);
    ASSERT_TRUE(logged.summary && unlogged.summary);
    EXPECT_FALSE(logged.lines.empty());
    EXPECT_TRUE(unlogged.lines.empty());
    const MatchSummary& a = *logged.summary;
    const MatchSummary& b = *unlogged.summary;
    EXPECT_EQ(a.won, b.won);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.coinsDelta, b.coinsDelta);
    EXPECT_EQ(a.coinsAfter, b.coinsAfter);
    // No tolerance: the same frames must add up to exactly the same time.
    EXPECT_EQ(a.gameSeconds, b.gameSeconds);
    EXPECT_EQ(a.heroKills, b.heroKills);
    EXPECT_EQ(a.frames, b.frames);
  }
}

TEST(HeadlessMatch, PlaysToAnOutcomeWithFighting) {
  MatchSummary summary;
  const auto lines = PlayOnce(5, &summary);
  EXPECT_EQ(Count(lines, "outcome"), 1);
  EXPECT_EQ(Count(lines, "match_started"), 1);
  EXPECT_EQ(Count(lines, "scene_loaded"), 2);
  EXPECT_GE(Count(lines, "spawned"), 7);
  EXPECT_GT(Count(lines, "hit"), 0);
  EXPECT_GT(Count(lines, "knockback"), 0);
  EXPECT_FALSE(summary.reason.empty());
}

}  // namespace
}  // namespace game

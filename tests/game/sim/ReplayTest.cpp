#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/prefs/Preferences.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/ui/PausePanel.h"
#include "game/sim/ReplayCodec.h"
#include "game/sim/ReplayPlayer.h"
#include "game/sim/ReplayRecorder.h"
#include "game/support/GameTestSupport.h"
#include "game/support/MatchLines.h"

namespace game {
namespace {

SessionOptions Seeded(std::uint64_t seed) {
  engine::Log::SetConsoleEnabled(false);
  SessionOptions o;
  o.seed = seed;
  o.arena = test::ShippedArena();
  o.loadingTime = 1;
  o.autopilot = true;
  o.captureEvents = true;
  o.arenaHash = 99;
  return o;
}

// The replay as a file would carry it.
Replay ThroughBytes(const Replay& replay) {
  const ReplayWriteResult written = ReplayCodec::Encode(replay);
  EXPECT_TRUE(written.ok()) << written.error;
  ReplayExpectations here;
  here.gameVersion = ReplayCodec::GameVersion();
  here.arenaHash = 99;
  ReplayReadResult read = ReplayCodec::Decode(written.bytes, here);
  EXPECT_TRUE(read.ok()) << read.error;
  return read.ok() ? *read.replay : replay;
}

struct Replayed {
  std::vector<std::string> lines;
  std::optional<MatchSummary> summary;
  std::string problem;
};

Replayed Play(const Replay& replay, std::filesystem::path prefs = {}) {
  SessionOptions o = Seeded(12345);  // the replay's own seed wins
  o.replay = replay;
  o.preferencesPath = std::move(prefs);
  GameSession session(std::move(o));
  EXPECT_FALSE(session.engine().preferences().persistent()) << "a replay opened the progress file";
  session.Boot();
  Replayed r;
  r.summary = session.PlayReplay(&r.problem);
  r.lines = session.engine().events().lines();
  return r;
}

struct Recorded {
  std::vector<std::string> lines;
  std::optional<MatchSummary> summary;
  std::optional<Replay> replay;
};

// One seeded autopilot match, recorded (the session is gone when it returns).
Recorded Record(std::uint64_t seed) {
  SessionOptions o = Seeded(seed);
  o.record = true;
  GameSession session(std::move(o));
  session.Boot();
  EXPECT_TRUE(session.RunUntilArena());
  Recorded r;
  r.summary = session.PlayMatch();
  r.lines = session.engine().events().lines();
  session.recorder()->Finish();
  r.replay = session.recorder()->last();
  return r;
}

void ExpectSameOutcome(const MatchSummary& a, const MatchSummary& b) {
  EXPECT_EQ(a.won, b.won);
  EXPECT_EQ(a.reason, b.reason);
  EXPECT_EQ(a.coinsDelta, b.coinsDelta);
  EXPECT_EQ(a.coinsAfter, b.coinsAfter);
  EXPECT_EQ(a.gameSeconds, b.gameSeconds);
  EXPECT_EQ(a.heroKills, b.heroKills);
}

void ExpectSameLines(const std::vector<std::string>& played, const std::vector<std::string>& kept) {
  ASSERT_FALSE(kept.empty());
  for (std::size_t i = 0; i < kept.size() && i < played.size(); ++i) {
    ASSERT_EQ(played[i], kept[i]) << "line " << i << " of " << kept.size() << " kept, " << played.size() << " played";
  }
  ASSERT_EQ(played.size(), kept.size()) << "last kept: " << kept.back();
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(played[i], kept[i]) << "line " << i;
}

TEST(Replay, ARecordedAutopilotMatchPlaysBackWithTheSameLogAndOutcome) {
  // A win by last standing, a loss on the timer, a hero cut down.
  for (const std::uint64_t seed : {1u, 10u, 3u}) {
    SCOPED_TRACE(seed);
    const Recorded recorded = Record(seed);
    ASSERT_TRUE(recorded.summary && recorded.replay);
    const MatchSummary* summary = &*recorded.summary;
    const std::vector<std::string>& lines = recorded.lines;
    const Replay kept = ThroughBytes(*recorded.replay);
    EXPECT_EQ(kept.sceneLoad, 1u);
    ASSERT_TRUE(kept.outcome);
    EXPECT_EQ(kept.outcome->reason, summary->reason);

    const Replayed replayed = Play(kept);
    ASSERT_TRUE(replayed.summary) << replayed.problem;
    ExpectSameOutcome(*replayed.summary, *summary);
    ExpectSameLines(replayed.lines, test::MatchLines(lines, 1));
  }
}

TEST(Replay, RecordingChangesNothingInTheMatch) {
  const test::PlayedMatch plain = test::PlaySeededMatch(5);
  SessionOptions o = Seeded(5);
  o.record = true;
  GameSession session(std::move(o));
  session.Boot();
  ASSERT_TRUE(session.RunUntilArena());
  ASSERT_TRUE(session.PlayMatch());
  ExpectSameLines(session.engine().events().lines(), plain.lines);
}

TEST(Replay, TheSecondOfThreeMatchesPlaysBackAlone) {
  SessionOptions o = Seeded(101);
  o.record = true;
  std::vector<Replay> kept;
  o.onReplayKept = [&kept](const Replay& r, int match) {
    EXPECT_EQ(match, static_cast<int>(kept.size()) + 1);
    kept.push_back(r);
  };
  std::vector<MatchSummary> summaries;
  std::vector<std::string> lines;
  {
    GameSession session(std::move(o));
    session.Boot();
    ASSERT_TRUE(session.RunUntilArena());
    for (int m = 0; m < 3; ++m) {
      if (m > 0) {
        ASSERT_TRUE(session.NextMatch());
      }
      auto s = session.PlayMatch();
      ASSERT_TRUE(s);
      summaries.push_back(*s);
    }
    lines = session.engine().events().lines();
  }  // the third closes with the session
  ASSERT_EQ(kept.size(), 3u);
  const Replay second = ThroughBytes(kept[1]);
  EXPECT_EQ(second.sceneLoad, 2u);
  // It opened on the progress the first match left behind.
  const auto coin = std::find_if(second.progress.begin(), second.progress.end(),
                                 [](const ReplayProgressValue& p) { return p.key == "Coin"; });
  ASSERT_NE(coin, second.progress.end());
  EXPECT_EQ(std::get<int>(coin->value), summaries[0].coinsAfter);

  const Replayed replayed = Play(second);
  ASSERT_TRUE(replayed.summary) << replayed.problem;
  ExpectSameOutcome(*replayed.summary, summaries[1]);
  // "Next match" is taken as the next frame begins, and that frame is the third match's first:
  // the second's lines end where the third's build starts.
  ExpectSameLines(replayed.lines, test::MatchLines(lines, 2));
}

TEST(Replay, AMatchPausedOnTheWayPlaysBackPausedWhereItWas) {
  // Paused for three seconds from the fifth: the pause is the player's, so the replay has to
  // stand still on the same frames or every line after it moves.
  SessionOptions o = Seeded(10);
  o.record = true;
  GameSession session(std::move(o));
  session.Boot();
  ASSERT_TRUE(session.RunUntilArena());
  int frame = 0;
  bool paused = false, resumed = false;
  session.afterFrame = [&](engine::Engine& engine) {
    ++frame;
    PausePanel* pause = engine.activeScene()->FindObjectOfType<PausePanel>();
    ASSERT_NE(pause, nullptr);
    if (frame == 300) paused = pause->Pause();
    if (frame == 480) {
      resumed = engine.time().paused();
      pause->Resume();
    }
  };
  const std::optional<MatchSummary> summary = session.PlayMatch();
  ASSERT_TRUE(summary && paused && resumed) << "the match was paused on the way";
  const std::vector<std::string> lines = session.engine().events().lines();
  session.recorder()->Finish();
  ASSERT_TRUE(session.recorder()->last());

  const Replayed replayed = Play(ThroughBytes(*session.recorder()->last()));
  ASSERT_TRUE(replayed.summary) << replayed.problem;
  ExpectSameOutcome(*replayed.summary, *summary);
  ExpectSameLines(replayed.lines, test::MatchLines(lines, 1));
}

TEST(Replay, TheKeptStickIsWhatSteersTheHero) {
  const Recorded recorded = Record(10);
  ASSERT_TRUE(recorded.replay);
  const std::vector<std::string> lines = test::MatchLines(recorded.lines, 1);
  Replay still = *recorded.replay;
  // The same match with the hero's stick let go from the tenth second on: the autopilot still
  // thinks along (its draws keep the random in step), but only the kept stick moves the hero.
  for (std::size_t i = 600; i < still.frames.size(); ++i) still.frames[i].commands.stick = {0.0f, 0.0f};
  const Replayed replayed = Play(ThroughBytes(still));
  EXPECT_NE(replayed.lines, lines);
  const Replayed again = Play(ThroughBytes(still));
  EXPECT_EQ(again.lines, replayed.lines) << "the changed replay plays the same every time";
}

std::string Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(Replay, PlaysInMemoryAndNeverTouchesTheStoredProgress) {
  test::TempDir dir;
  const auto prefs = dir.File("prefs.sqlite3");
  std::optional<Replay> kept;
  std::optional<MatchSummary> live;
  {
    SessionOptions o = Seeded(8);
    o.record = true;
    o.preferencesPath = prefs;
    GameSession session(std::move(o));
    session.Boot();
    ASSERT_TRUE(session.RunUntilArena());
    live = session.PlayMatch();
    ASSERT_TRUE(live);
    session.recorder()->Finish();
    kept = session.recorder()->last();
  }
  ASSERT_TRUE(kept);
  const std::string before = Bytes(prefs);
  const auto listed = Listing(dir.path());
  const auto stamp = std::filesystem::last_write_time(prefs);
  const Replayed replayed = Play(*kept, prefs);
  ASSERT_TRUE(replayed.summary) << replayed.problem;
  // It paid out as the match did, in memory only.
  EXPECT_EQ(replayed.summary->coinsAfter, live->coinsAfter);
  EXPECT_EQ(Bytes(prefs), before);
  EXPECT_EQ(std::filesystem::last_write_time(prefs), stamp);
  EXPECT_EQ(Listing(dir.path()), listed);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(Replay, ThePagesWatchAgainPlaysTheMatchOnTheOutcomeScreen) {
  SessionOptions o = Seeded(1);
  o.record = true;
  GameSession session(std::move(o));
  EXPECT_EQ(session.LastReplayBytes(), "") << "nothing kept yet";
  session.Boot();
  ASSERT_TRUE(session.RunUntilArena());
  const auto live = session.PlayMatch();
  ASSERT_TRUE(live);
  const std::vector<std::string> lines = test::MatchLines(session.engine().events().lines(), 1);
  // Still on the outcome screen: the match is open, and it is the one handed out.
  const std::string bytes = session.LastReplayBytes();
  ASSERT_NE(bytes, "");
  EXPECT_TRUE(session.ReadReplay(bytes).ok()) << session.ReadReplay(bytes).error;

  // Played beside the live session, which stays on its outcome screen: managers are the
  // scene's, so neither reaches into the other.
  std::string error;
  SessionOptions base = Seeded(777);
  auto replaying = GameSession::ForReplay(bytes, base, &error);
  ASSERT_TRUE(replaying) << error;
  std::string problem;
  const auto again = replaying->PlayReplay(&problem);
  ASSERT_TRUE(again) << problem;
  ExpectSameOutcome(*again, *live);
  ExpectSameLines(replaying->engine().events().lines(), lines);
  replaying.reset();
  session.Step();  // the live match runs on as it was
  EXPECT_TRUE(GameManager::In(*session.engine().activeScene()).outcome());

  // Bytes that are not a replay of this arena start nothing and say why.
  base.arenaHash = 5;
  EXPECT_FALSE(GameSession::ForReplay(bytes, base, &error));
  EXPECT_NE(error.find("was recorded on another arena"), std::string::npos) << error;
  EXPECT_FALSE(GameSession::ForReplay("WHRLRPLY", base, &error));
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

}  // namespace
}  // namespace game

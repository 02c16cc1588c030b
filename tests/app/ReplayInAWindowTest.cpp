// A match played by real window input, kept, and played again headless and in a window.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/sim/ReplayCodec.h"
#include "game/sim/ReplayPlayer.h"
#include "game/sim/ReplayRecorder.h"
#include "game/support/MatchLines.h"
#include "support/OffscreenWindow.h"
#include "support/WindowInput.h"

namespace {

// Drives the real windowed game with pushed key events, records the match, sends the recording
// through the codec's bytes and back, and plays it again from the same options. Both tests start
// from that one recording and compare event logs line by line. The first checks the recorded
// commands and that a session without a window repeats the match. The second uses the headless log
// as the reference for a replay shown in a window while stray keys and taps arrive.
class ReplayInAWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

// Recording and playback both start from these options, so their logs can be compared: the seed
// and arena must match between the two, and captureEvents supplies the lines.
game::SessionOptions Options() {
  engine::Log::SetConsoleEnabled(false);
  game::SessionOptions o;
  o.seed = 31;
  const game::ArenaLoadResult arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
  EXPECT_TRUE(arena.ok()) << arena.error;
  if (arena.ok()) o.arena = *arena.data;
  o.loadingTime = 1;
  o.captureEvents = true;
  return o;
}

// The session in a window, its recorder or replay tapping every frame.
struct InAWindow {
  // If no window can be made, `game` stays null and the session is never booted, so callers test
  // `game` before stepping. The tap is set before Boot, so it is in place from the first frame.
  explicit InAWindow(game::SessionOptions o) {
    session = std::make_unique<game::GameSession>(std::move(o));
    render::WindowOptions window;
    window.vsync = false;
    render::AudioOptions audio;
    audio.enabled = false;
    game = app::WindowedGame::Create(session->engine(), window, audio, &error);
    if (!game) return;
    game->SetTap(session->tap());
    session->Boot();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(game->Frame(1.0f / 60.0f));
      game->Present();
    }
  }
  // Declared before `game`, which is built on this session's engine: members are destroyed in
  // reverse order, so the window goes first.
  std::unique_ptr<game::GameSession> session;
  std::unique_ptr<app::WindowedGame> game;
  std::string error;
};

// What a player does: Enter on the menu plays, then the arrows steer, held and let go.
void PlayByKeys(InAWindow& w) {
  for (int i = 0; i < 300 && w.session->engine().activeScene()->buildIndex() != 1; ++i) w.Step(1);
  ASSERT_EQ(w.session->engine().activeScene()->buildIndex(), 1) << "the arena never opened";
  w.Step(2);
  app::test::PushKey(SDL_SCANCODE_RETURN);
  w.Step(2);
  ASSERT_TRUE(game::GameManager::Instance().isGameStarted) << "Enter did not play";
  // Each entry changes one key and then runs its frames, so keys overlap. Up alone lasts 50
  // frames, Up with Right 35, Right alone 40, then 10 with nothing held; Left and Down follow in
  // the same way.
  const struct {
    SDL_Scancode key;
    bool down;
    int frames;
  } presses[] = {{SDL_SCANCODE_UP, true, 50},    {SDL_SCANCODE_RIGHT, true, 35}, {SDL_SCANCODE_UP, false, 40},
                 {SDL_SCANCODE_RIGHT, false, 10}, {SDL_SCANCODE_LEFT, true, 45},  {SDL_SCANCODE_DOWN, true, 30},
                 {SDL_SCANCODE_LEFT, false, 20},  {SDL_SCANCODE_DOWN, false, 15}};
  for (const auto& p : presses) {
    app::test::PushKeyState(p.key, p.down);
    w.Step(p.frames);
  }
}

struct Kept {
  game::Replay replay;
  std::vector<std::string> lines;
};

// A match played in a window by keys, kept through the bytes a file would hold.
std::optional<Kept> RecordByKeys(std::string* skip) {
  game::SessionOptions o = Options();
  o.record = true;
  InAWindow w(std::move(o));
  // Only a missing window fills `skip`. Later failures return nullopt and leave it empty, which is
  // how the tests tell a skip from a failure.
  if (!w.game) {
    *skip = w.error;
    return std::nullopt;
  }
  PlayByKeys(w);
  // Finish comes before last() is read, as the kept replay is taken from there.
  w.session->recorder()->Finish();
  const auto& last = w.session->recorder()->last();
  EXPECT_TRUE(last);
  if (!last) return std::nullopt;
  const game::ReplayWriteResult written = game::ReplayCodec::Encode(*last);
  EXPECT_TRUE(written.ok()) << written.error;
  game::ReplayReadResult read = game::ReplayCodec::Decode(written.bytes);
  EXPECT_TRUE(read.ok()) << read.error;
  if (!read.ok()) return std::nullopt;
  // The lines are copied into Kept, because the session that owns the log ends with this function.
  return Kept{*read.replay, w.session->engine().events().lines()};
}

std::vector<std::string> PlayedHeadless(const game::Replay& replay) {
  game::SessionOptions o = Options();
  o.replay = replay;
  game::GameSession session(std::move(o));
  session.Boot();
  std::string problem;
  session.PlayReplay(&problem);  // the keys played no match to its end: no outcome to compare
  EXPECT_TRUE(session.player()->finished());
  EXPECT_EQ(session.player()->problem(), "");
  return session.engine().events().lines();
}

TEST_F(ReplayInAWindowTest, AMatchPlayedByKeysPlaysTheSameHeadless) {
  std::string skip;
  const auto kept = RecordByKeys(&skip);
  if (!skip.empty()) GTEST_SKIP() << "no OpenGL ES 3 window: " << skip;
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->replay.autopilot);
  // It kept what the keys did: one play press and a stick that moved the hero around.
  int plays = 0, steered = 0;
  for (const game::ReplayFrame& f : kept->replay.frames) {
    plays += f.commands.play ? 1 : 0;
    steered += f.commands.stick != glm::vec2(0.0f) ? 1 : 0;
  }
  EXPECT_EQ(plays, 1);
  // The presses hold at least one arrow for 50+35+40+45+30+20 = 220 frames, so 200 leaves a little
  // slack.
  EXPECT_GT(steered, 200);

  const std::vector<std::string> played = PlayedHeadless(kept->replay);
  // The recording's log also covers the time before play was pressed, so it is cut down to the
  // match before being compared with the replay's whole log.
  const std::vector<std::string> match = game::test::MatchLines(kept->lines, 1);
  ASSERT_FALSE(match.empty());
  // Equal sizes are required first, which keeps played[i] in range in the loop below.
  ASSERT_EQ(played.size(), match.size());
  for (std::size_t i = 0; i < match.size(); ++i) ASSERT_EQ(played[i], match[i]) << "line " << i;
}

TEST_F(ReplayInAWindowTest, AReplayInTheWindowIsNotSteeredByThePlayer) {
  std::string skip;
  const auto kept = RecordByKeys(&skip);
  if (!skip.empty()) GTEST_SKIP() << "no OpenGL ES 3 window: " << skip;
  ASSERT_TRUE(kept);
  const std::vector<std::string> headless = PlayedHeadless(kept->replay);

  game::SessionOptions o = Options();
  o.replay = kept->replay;
  InAWindow w(std::move(o));
  ASSERT_TRUE(w.game) << w.error;
  // Someone leans on the keys and taps the screen all through it.
  const SDL_Scancode keys[] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN};
  for (int i = 0; !w.session->player()->finished(); ++i) {
    if (i % 20 == 0) app::test::PushKeyState(keys[(i / 20) % 4], (i / 20) % 2 == 0);
    if (i % 33 == 0) app::test::PushTap({360.0f, 900.0f});
    w.Step(1);
  }
  // Both logs come from replays of the same recording, so they are compared whole, without
  // MatchLines.
  const std::vector<std::string>& shown = w.session->engine().events().lines();
  ASSERT_EQ(shown.size(), headless.size());
  for (std::size_t i = 0; i < headless.size(); ++i) ASSERT_EQ(shown[i], headless[i]) << "line " << i;
  const std::string path = std::string(WHIRL_BINARY_DIR) + "/screens/replay_in_a_window.png";
  std::filesystem::create_directories(std::string(WHIRL_BINARY_DIR) + "/screens");
  EXPECT_TRUE(w.game->SaveScreenshot(path));
}

}  // namespace

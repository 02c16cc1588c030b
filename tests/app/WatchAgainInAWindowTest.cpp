// WATCH AGAIN on the outcome screen, pressed in a window with real SDL events: the match just
// played comes back from its replay, unsteered by the player, writes the same event lines and
// leaves the stored progress as it was; then the player is on the outcome screen again.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/WatchAgain.h"
#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/sim/ReplayPlayer.h"
#include "game/ui/OutcomePanel.h"
#include "game/support/MatchLines.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/WindowInput.h"

namespace {

namespace fs = std::filesystem;

// Portrait and landscape phones, window points.
class WatchAgainInAWindowTest : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
  void SetUp() override {
    engine::Log::SetConsoleEnabled(false);
    dir_ = fs::temp_directory_path() / ("whirl-watch-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The progress store as it lies on disk: the file and its write-ahead log.
std::string FileBytes(const fs::path& path) {
  std::string bytes;
  for (const fs::path& f : {path, fs::path(path.string() + "-wal")}) {
    std::ifstream in(f, std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += '|';
  }
  return bytes;
}

// The player's game in a portrait window, kept for WATCH AGAIN as the window keeps it.
struct Played {
  Played(const fs::path& prefs, glm::ivec2 size) {
    game::SessionOptions o;
    o.seed = 12;
    const game::ArenaLoadResult arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
    EXPECT_TRUE(arena.ok()) << arena.error;
    if (arena.ok()) o.arena = *arena.data;
    o.arena.countdownSeconds = 12;  // the timer ends it: a whole match in a few hundred frames
    o.loadingTime = 1;
    o.captureEvents = true;
    o.record = true;
    o.preferencesPath = prefs;
    live = std::make_unique<game::GameSession>(std::move(o));
    render::WindowOptions window;
    window.vsync = false;
    window.width = size.x;
    window.height = size.y;
    render::AudioOptions audio;
    audio.enabled = false;
    game = app::WindowedGame::Create(live->engine(), window, audio, &error);
    if (!game) return;
    game->SetTap(live->tap());
    watch = std::make_unique<app::WatchAgain>(*live, *game);
    live->Boot();
  }
  ~Played() {
    watch.reset();
    game.reset();
  }
  // One frame as the window's loop runs it.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(game->Frame(1.0f / 60.0f));
      game->Present();
      watch->Update();
    }
  }
  engine::Scene& Scene() { return *live->engine().activeScene(); }
  game::OutcomePanel* Panel() { return Scene().FindObjectOfType<game::OutcomePanel>(); }
  // Where `button` is drawn now, window points.
  glm::vec2 Centre(const engine::Button& button) {
    const glm::vec2 size(game->input().windowSize);
    for (const render::UiNode& node : game->ui().Layout(Scene(), game->frame().camera, size)) {
      if (node.object == &button.gameObject()) return node.box.Center();
    }
    ADD_FAILURE() << "the button is not laid out";
    return glm::vec2(-1.0f);
  }
  std::unique_ptr<game::GameSession> live;
  std::unique_ptr<app::WindowedGame> game;
  std::unique_ptr<app::WatchAgain> watch;
  std::string error;
};

// Enter plays; the stick is held one way, then another, until the clock runs out and the panel
// is in.
void PlayToTheOutcomeScreen(Played& p) {
  for (int i = 0; i < 300 && p.Scene().buildIndex() != 1; ++i) p.Step();
  ASSERT_EQ(p.Scene().buildIndex(), 1) << "the arena never opened";
  p.Step(2);
  app::test::PushKey(SDL_SCANCODE_RETURN);
  p.Step(2);
  ASSERT_TRUE(game::GameManager::In(p.Scene()).isGameStarted) << "Enter did not play";
  app::test::PushKeyState(SDL_SCANCODE_UP, true);
  p.Step(60);
  app::test::PushKeyState(SDL_SCANCODE_UP, false);
  app::test::PushKeyState(SDL_SCANCODE_LEFT, true);
  p.Step(40);
  app::test::PushKeyState(SDL_SCANCODE_LEFT, false);
  for (int i = 0; i < 60 * 20 && !game::GameManager::In(p.Scene()).outcome(); ++i) p.Step();
  ASSERT_TRUE(game::GameManager::In(p.Scene()).outcome()) << "the match never ended";
  for (int i = 0; i < 240 && !(p.Panel() && p.Panel()->visibility() >= 1.0f); ++i) p.Step();
  ASSERT_TRUE(p.Panel() && p.Panel()->visibility() >= 1.0f) << "the outcome panel never came in";
  p.Step(60);  // the coins counted up
}

engine::Button& WatchButton(Played& p) {
  const auto& outcome = game::GameManager::In(p.Scene()).outcome();
  return *p.Panel()->panels[outcome->won ? 1 : 0].watchAgain;
}

void Shot(app::WindowedGame& game, const std::string& name) {
  const std::string folder = std::string(WHIRL_BINARY_DIR) + "/screens";
  fs::create_directories(folder);
  EXPECT_TRUE(game.SaveScreenshot(folder + "/" + name + ".png"));
}

TEST_P(WatchAgainInAWindowTest, WatchAgainPlaysTheMatchAgainAndComesBackToTheOutcome) {
  const fs::path prefs = dir_ / "prefs.sqlite3";
  const glm::ivec2 size = GetParam();
  const std::string shape = size.x < size.y ? "portrait" : "landscape";
  Played p(prefs, size);
  if (!p.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << p.error;
  PlayToTheOutcomeScreen(p);
  if (HasFatalFailure()) return;
  const game::OutcomeRecord liveOutcome = *game::GameManager::In(p.Scene()).outcome();
  Shot(*p.game, "watch_again_outcome_" + shape);
  p.live->engine().preferences().Save();
  const std::string storedBefore = FileBytes(prefs);
  ASSERT_GT(storedBefore.size(), 2u);

  // A tap on WATCH AGAIN, where it is drawn.
  engine::Button& watch = WatchButton(p);
  EXPECT_TRUE(watch.interactable);
  app::test::PushTap(p.Centre(watch));
  p.Step(1);
  p.Step(1);  // the tap's release is the click
  ASSERT_TRUE(p.watch->playing()) << "WATCH AGAIN played nothing: " << p.watch->lastRefusal();
  const std::vector<std::string> liveLines = game::test::MatchLines(p.live->engine().events().lines(), 1);
  ASSERT_FALSE(liveLines.empty());
  game::GameSession& replay = *p.watch->replay();
  EXPECT_TRUE(replay.engine().preferences().path().empty()) << "a replay keeps its progress in memory";

  // Someone leans on the keys and taps the screen all through it (never on BACK): the replay
  // goes its own way.
  const SDL_Scancode keys[] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE};
  std::optional<game::OutcomeRecord> replayedOutcome;
  std::vector<std::string> replayedLines;
  bool playedOut = false;
  p.watch->onEnded = [&](game::GameSession& r) {
    replayedLines = r.engine().events().lines();
    playedOut = r.player() && r.player()->finished() && r.player()->problem().empty();
  };
  bool shotTaken = false;
  for (int i = 0; p.watch->playing() && i < 60 * 60; ++i) {
    if (i % 20 == 0) app::test::PushKeyState(keys[(i / 20) % 4], (i / 20) % 2 == 0);
    if (i % 33 == 0) app::test::PushTap(glm::vec2(size) * glm::vec2(0.5f, 0.8f));
    game::GameSession* r = p.watch->replay();
    if (r->engine().activeScene() && game::GameManager::HasIn(*r->engine().activeScene())) {
      replayedOutcome = game::GameManager::In(*r->engine().activeScene()).outcome();
    }
    if (!shotTaken && i == 200) {
      Shot(*p.game, "watch_again_replaying_" + shape);
      shotTaken = true;
    }
    p.Step();
  }
  app::test::PushKeyState(SDL_SCANCODE_DOWN, false);
  app::test::PushKeyState(SDL_SCANCODE_RIGHT, false);
  ASSERT_FALSE(p.watch->playing()) << "the replay never ended";
  EXPECT_EQ(p.watch->ended(), 1);
  EXPECT_TRUE(playedOut) << "it ended before its last frame";
  p.watch->onEnded = nullptr;

  ASSERT_TRUE(replayedOutcome) << "the replay reached no outcome";
  EXPECT_EQ(replayedOutcome->won, liveOutcome.won);
  EXPECT_EQ(replayedOutcome->reason, liveOutcome.reason);
  EXPECT_EQ(replayedOutcome->coinsDelta, liveOutcome.coinsDelta);
  EXPECT_EQ(replayedOutcome->coinsAfter, liveOutcome.coinsAfter);
  ASSERT_EQ(replayedLines.size(), liveLines.size());
  for (std::size_t i = 0; i < liveLines.size(); ++i) ASSERT_EQ(replayedLines[i], liveLines[i]) << "line " << i;

  // Back on the outcome screen the player left, the progress file as it was.
  EXPECT_EQ(FileBytes(prefs), storedBefore) << "the replay wrote the player's progress";
  p.Step(3);
  ASSERT_TRUE(p.Panel());
  EXPECT_TRUE(game::GameManager::In(p.Scene()).outcome());
  EXPECT_GE(p.Panel()->visibility(), 1.0f);
  EXPECT_TRUE(p.game->frame().items.size() > 0);
  EXPECT_EQ(FileBytes(prefs), storedBefore);

  // Once more, left half way with the back key: the player is back at once.
  app::test::PushTap(p.Centre(WatchButton(p)));
  p.Step(2);
  ASSERT_TRUE(p.watch->playing());
  p.Step(30);
  Shot(*p.game, "watch_again_replaying_early_" + shape);
  app::test::PushKey(SDL_SCANCODE_ESCAPE);
  p.Step(2);
  EXPECT_FALSE(p.watch->playing()) << "the back key did not leave the replay";
  EXPECT_EQ(p.watch->ended(), 2);
  p.Step(3);
  EXPECT_TRUE(game::GameManager::In(p.Scene()).outcome()) << "not on the outcome screen after leaving";
  EXPECT_EQ(FileBytes(prefs), storedBefore);

  // And on from there: NEXT MATCH opens the next one.
  const int loads = p.live->engine().loadCount();
  const auto& outcome = game::GameManager::In(p.Scene()).outcome();
  engine::Button* next = nullptr;
  for (auto& b : p.Panel()->panels[outcome->won ? 1 : 0].buttons) {
    if (b && b.Get() != &WatchButton(p)) next = b.Get();
  }
  ASSERT_NE(next, nullptr);
  app::test::PushTap(p.Centre(*next));
  for (int i = 0; i < 120 && game::GameManager::In(p.Scene()).outcome(); ++i) p.Step();
  EXPECT_FALSE(game::GameManager::In(p.Scene()).outcome()) << "NEXT MATCH did not open the next match";
  EXPECT_EQ(p.live->engine().loadCount(), loads + 1) << "the next match is a fresh arena";
}

INSTANTIATE_TEST_SUITE_P(Phones, WatchAgainInAWindowTest, ::testing::Values(glm::ivec2(390, 844), glm::ivec2(844, 390)),
                         [](const auto& shape) { return shape.param.x < shape.param.y ? "Portrait" : "Landscape"; });

}  // namespace

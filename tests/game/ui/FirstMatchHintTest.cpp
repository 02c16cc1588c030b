/*
 * These tests pin down when the first-match hint comes up and when it goes. One plays whole
 * matches through GameSession and samples the hint after each frame, then starts a second session
 * on the same preferences file to show that progress outlives the first. The other drives an
 * ArenaFixture by hand and checks the hint just before and just after its expected end, for a hero
 * who stands still and for one who walks.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/sim/GameSession.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/FirstMatchHint.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using test::ArenaFixture;

FirstMatchHint* HintIn(engine::Scene& scene) { return scene.FindObjectOfType<FirstMatchHint>(); }

// What one whole match showed of the hint: whether it came up, and for how long.
struct Seen {
  bool shown = false;
  double seconds = 0.0;
};

// Samples the hint from the session's per-frame callback while PlayMatch runs the match. A failed
// match is reported with EXPECT, since the ASSERT macros cannot be used in a function that returns
// a value.
Seen PlayWatchingTheHint(GameSession& session) {
  Seen seen;
  session.afterFrame = [&seen](engine::Engine& engine) {
    engine::Scene* scene = engine.activeScene();
    FirstMatchHint* hint = scene ? HintIn(*scene) : nullptr;
    if (!hint) return;
    // Latched, so one frame with the hint up is enough and later frames cannot clear it.
    seen.shown = seen.shown || hint->shown();
    if (hint->visible()) seen.seconds += scene->time().deltaTime();
  };
  EXPECT_TRUE(session.PlayMatch());
  // The callback holds a reference to the local seen, so it must be gone before this function
  // returns.
  session.afterFrame = nullptr;
  return seen;
}

TEST(FirstMatchHint, ShowsOnTheFirstMatchWithFreshProgressAndNeverAgain) {
  test::TempDir dir;
  engine::Log::SetConsoleEnabled(false);
  SessionOptions options;
  options.seed = 3;
  options.arena = test::ShippedArena();
  options.loadingTime = 0;
  options.autopilot = true;
  options.preferencesPath = dir.File("prefs.sqlite3");
  {
    // The inner block destroys this session before the next one is built, so the two share nothing
    // but the options and the preferences file they name.
    GameSession session(options);
    session.Boot();
    ASSERT_TRUE(session.RunUntilArena(60));
    ASSERT_EQ(GameManager::Instance().levelCounter(), 0);
    const Seen first = PlayWatchingTheHint(session);
    EXPECT_TRUE(first.shown) << "a newcomer's first match starts with the hint";
    EXPECT_GT(first.seconds, 1.0) << "up long enough to be read";
    ASSERT_TRUE(session.NextMatch());
    const Seen second = PlayWatchingTheHint(session);
    EXPECT_FALSE(second.shown) << "the next match, in the same run";
    EXPECT_EQ(second.seconds, 0.0);
  }
  // A later start of the game on the same progress: still nothing.
  GameSession again(options);
  again.Boot();
  ASSERT_TRUE(again.RunUntilArena(60));
  EXPECT_GT(GameManager::Instance().levelCounter(), 0);
  EXPECT_FALSE(PlayWatchingTheHint(again).shown);
}

TEST(FirstMatchHint, WaitsForTheMatchThenFadesAfterAWhileOrOnceTheHeroWalks) {
  struct Case {
    const char* name;
    bool walk;
  };
  for (const Case& c : {Case{"standing still", false}, Case{"walking", true}}) {
    SCOPED_TRACE(c.name);
    ArenaFixture arena(test::ShippedArena());
    FirstMatchHint* hint = HintIn(arena.scene());
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->visible()) << "not over the menu";
    arena.StartMatch();
    arena.engine().StepFrames(1);
    ASSERT_TRUE(hint->visible());
    ASSERT_EQ(hint->lines.size(), std::size(FirstMatchHint::kLines));
    EXPECT_EQ(hint->lines[0]->text, "Drag to move");
    // A walking hero ends the hint after leastSeconds, a standing one after holdSeconds, each
    // followed by the fade. The two Simulate calls below stop 0.2 s before the fade is due to
    // begin and 0.2 s after it should be over.
    const double goneBy = c.walk ? hint->leastSeconds + hint->fadeSeconds : hint->holdSeconds + hint->fadeSeconds;
    if (c.walk) UIManager::Instance().joystick->SetInput({1.0f, 0.0f});
    // Still up just before its time, gone just after.
    arena.Simulate(goneBy - hint->fadeSeconds - 0.2);
    EXPECT_TRUE(hint->visible());
    EXPECT_EQ(hint->lines[0]->color.a, 1.0f) << "not fading yet";
    arena.Simulate(hint->fadeSeconds + 0.4);
    EXPECT_FALSE(hint->visible());
    // shown() stays true once the hint has faded, unlike visible().
    EXPECT_TRUE(hint->shown());
  }
}

}  // namespace
}  // namespace game

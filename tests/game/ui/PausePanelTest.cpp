#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameManager.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

PausePanel& PanelOf(test::ArenaFixture& arena) {
  auto* pause = arena.scene().FindObjectOfType<PausePanel>();
  EXPECT_NE(pause, nullptr) << "every arena has a pause panel";
  return *pause;
}

// The log without its real-time stamps, which a pause shifts.
std::vector<std::string> WithoutRealTime(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
    j.erase("rt");
    out.push_back(j.dump());
  }
  return out;
}

// 16 s of a seeded match with the autopilot playing; with `pauseFor`, paused that long (real
// time) after 6 s, checking on the way that nothing moves meanwhile.
std::vector<std::string> PlaySixteenSeconds(double pauseFor) {
  // One arena at a time: every engine's log hears every log line of the process.
  test::ArenaFixture arena(test::ShippedArena(), 21, true);
  arena.StartMatch();
  arena.Simulate(6.0);
  if (pauseFor > 0.0) {
    PausePanel& pause = PanelOf(arena);
    EXPECT_TRUE(pause.Pause());
    engine::Time& clock = arena.engine().time();
    const double gameTime = clock.time();
    const glm::vec3 heroAt = arena.hero().transform().position();
    arena.Simulate(pauseFor);
    EXPECT_EQ(clock.time(), gameTime) << "game time stands still";
    EXPECT_EQ(arena.hero().transform().position(), heroAt) << "no physics, no autopilot";
    EXPECT_TRUE(pause.panel->activeSelf());
    EXPECT_FALSE(pause.pauseButton->gameObject().activeSelf()) << "the pause button hides under its panel";
    EXPECT_TRUE(pause.backdrop && pause.backdrop->color.a > 0.5f) << "the shade faded in on the real clock";
    pause.Resume();
  }
  arena.Simulate(10.0);
  return arena.engine().events().lines();
}

TEST(PausePanel, APausedMatchResumedWritesTheSameLogAsAnUnpausedOne) {
  const std::vector<std::string> straight = PlaySixteenSeconds(0.0);
  const std::vector<std::string> paused = PlaySixteenSeconds(3.0);
  const std::vector<std::string> a = WithoutRealTime(straight), b = WithoutRealTime(paused);
  ASSERT_GT(a.size(), 100u) << "a real fight was logged";
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
  ASSERT_EQ(a.size(), b.size());
  const auto rt = [](const std::string& line) { return nlohmann::json::parse(line)["rt"].get<double>(); };
  EXPECT_NEAR(rt(paused.back()) - rt(straight.back()), 3.0, 0.02) << "only the real-time stamps moved, by the pause";
}

TEST(PausePanel, GivingUpLosesTheMatchOnceThroughTheUsualLoss) {
  test::ArenaFixture arena;
  PausePanel& pause = PanelOf(arena);
  arena.StartMatch();
  arena.Simulate(1.0);
  const int coinsBefore = GameManager::Instance().coin;
  ASSERT_TRUE(pause.Pause());
  pause.giveUpButton->Click();
  arena.Simulate(0.5);
  EXPECT_TRUE(arena.Events("outcome").empty()) << "the first press only asks again";
  EXPECT_EQ(pause.giveUpText->text, "TAP AGAIN TO GIVE UP");
  pause.giveUpButton->Click();
  arena.Simulate(0.5);
  const std::vector<std::string> outcomes = arena.Events("outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  const auto outcome = nlohmann::json::parse(outcomes[0]);
  EXPECT_EQ(outcome["result"], "lose");
  EXPECT_EQ(outcome["reason"], "gave_up");
  EXPECT_EQ(outcome["coins_after"].get<int>() - coinsBefore, outcome["coins_delta"].get<int>());
  ASSERT_TRUE(UIManager::Instance().outcome());
  EXPECT_EQ(UIManager::Instance().outcome()->reason, OutcomeReason::GaveUp);
  EXPECT_FALSE(arena.engine().time().paused()) << "the loss plays out on a running clock";
  EXPECT_FALSE(pause.panel->activeSelf());
  EXPECT_TRUE(UIManager::Instance().conditionPanels[0]->activeSelf()) << "the lose panel, as for any loss";

  // Nothing more can be given up, and the pause keys do nothing on the outcome screen.
  pause.GiveUp();
  pause.HandlePauseKey();
  arena.Simulate(0.5);
  EXPECT_EQ(arena.Events("outcome").size(), 1u);
  EXPECT_FALSE(pause.paused());
  EXPECT_FALSE(pause.pauseButton->gameObject().activeSelf());
}

TEST(PausePanel, PauseKeysAndLeavingTheScreenPauseOnlyAMatch) {
  test::ArenaFixture arena;
  PausePanel& pause = PanelOf(arena);
  engine::Time& clock = arena.engine().time();

  // On the menu: the keys do nothing; the app going away holds the clock only while away.
  pause.HandlePauseKey();
  EXPECT_FALSE(pause.paused());
  EXPECT_TRUE(pause.menuSettingsButton->gameObject().activeSelf());
  EXPECT_FALSE(pause.pauseButton->gameObject().activeSelf());
  arena.engine().SetApplicationPaused(true);
  EXPECT_TRUE(clock.paused());
  EXPECT_FALSE(pause.panel->activeSelf());
  arena.engine().SetApplicationPaused(false);
  EXPECT_FALSE(clock.paused());

  arena.StartMatch();
  arena.Simulate(0.2);
  EXPECT_TRUE(pause.pauseButton->gameObject().activeSelf());
  EXPECT_FALSE(pause.menuSettingsButton->gameObject().activeSelf());

  pause.HandlePauseKey();
  EXPECT_TRUE(pause.paused() && clock.paused() && pause.panel->activeSelf());
  // Settings from the pause panel; the key closes them first and goes back to the panel.
  pause.settingsButton->Click();
  ASSERT_TRUE(pause.settings->isOpen());
  EXPECT_FALSE(pause.panel->activeSelf());
  pause.HandlePauseKey();
  EXPECT_FALSE(pause.settings->isOpen());
  EXPECT_TRUE(pause.panel->activeSelf());
  EXPECT_TRUE(clock.paused());
  pause.HandlePauseKey();
  EXPECT_FALSE(pause.paused() || clock.paused() || pause.panel->activeSelf());

  // Going to the background in the match pauses it, and it stays paused on return.
  arena.engine().SetApplicationPaused(true);
  EXPECT_TRUE(pause.paused() && pause.panel->activeSelf());
  arena.engine().SetApplicationPaused(false);
  EXPECT_TRUE(pause.paused() && clock.paused());
  pause.resumeButton->Click();
  EXPECT_FALSE(clock.paused());
}

}  // namespace
}  // namespace game

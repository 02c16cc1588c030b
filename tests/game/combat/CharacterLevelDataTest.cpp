/*
 * Feeds experience into CharacterLevelData and compares the level, the two experience counts and
 * the notifications with tables. A scene with a GameManager stands before the first record is
 * made, and each table case subscribes to a fresh record before its gain, so that nothing raised
 * is missed. Starting levels below, inside and above the playable range are all covered.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/combat/CharacterLevelData.h"
#include "game/core/GameManager.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

struct LevelFixture : ::testing::Test {
  test::SceneFixture world{[](engine::Scene& s) { s.CreateGameObject("GameManager").AddComponent<GameManager>(); }};
  std::vector<std::string> events;

  // All three handlers write into one vector, so a single comparison checks the order across
  // different events, not just their number.
  void Watch(CharacterLevelData& d) {
    d.OnXpGained.Subscribe([this] { events.push_back("xp"); });
    d.OnLevelUp.Subscribe([this](int l) { events.push_back("up" + std::to_string(l)); });
    d.OnMaxLevelReached.Subscribe([this] { events.push_back("max"); });
  }
};

TEST_F(LevelFixture, GainsFollowThePerLevelTable) {
  struct Case {
    int startLevel, gain, level, xpCurrent, xpTotal;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {1, 99, 1, 99, 99, {"xp"}},                        // one short of the threshold
      {1, 100, 2, 0, 100, {"xp", "up2"}},                // exactly the threshold
      {1, 1000, 2, 0, 1000, {"xp", "up2"}},              // the surplus is dropped: one level per gain
      {0, 0, 1, 0, 0, {"xp", "up1"}},                    // level 0 needs entry 0, which is 0
      {7, 2300, 8, 0, 2300, {"xp", "up8", "max"}},       // the last level-up also reports the top
      {8, 500, 8, 0, 0, {"max"}},                        // at the top nothing changes
      {12, 50, 12, 0, 0, {"max"}},                       // above the table: frozen
  };
  for (const Case& c : cases) {
    events.clear();
    // The starting total is 0 whatever the level, so the case that starts at level 7 ends on 2300,
    // not on the sum of the lower levels.
    CharacterLevelData d(c.startLevel, 0);
    Watch(d);
    d.GainExperience(c.gain);
    EXPECT_EQ(d.Level(), c.level) << "start " << c.startLevel << " gain " << c.gain;
    EXPECT_EQ(d.XpCurrentLevel(), c.xpCurrent) << "start " << c.startLevel << " gain " << c.gain;
    EXPECT_EQ(d.XpTotal(), c.xpTotal) << "start " << c.startLevel << " gain " << c.gain;
    EXPECT_EQ(events, c.events) << "start " << c.startLevel << " gain " << c.gain;
  }
}

TEST_F(LevelFixture, DefaultProgressionAndProgressMeasure) {
  CharacterLevelData d(1, 0);
  const int needed[] = {100, 250, 500, 800, 1200, 1700, 2300};
  const int totals[] = {100, 350, 850, 1650, 2850, 4550, 6850};
  for (int i = 0; i < 7; ++i) {
    d.GainExperience(needed[i]);
    EXPECT_EQ(d.Level(), i + 2);
    EXPECT_EQ(d.XpTotal(), totals[i]);
  }
  EXPECT_EQ(d.Level(), d.MaxLevel());
  // Each level counts from zero, so the gains add up to 6850 while the measure divides by 3000,
  // the last table entry.
  EXPECT_NEAR(d.XpProgressToLastLevel(), 6850.0f / 3000.0f, 1e-6f);  // not clamped: about 2.28
  CharacterLevelData half(1, 1500);
  EXPECT_FLOAT_EQ(half.XpProgressToLastLevel(), 0.5f);
  // The 1500 given at the start raises only the total; level 1 still asks for its full 100.
  EXPECT_EQ(half.XpToNextLevel(), 100);
}

}  // namespace
}  // namespace game

/*
 * Heals a HealthData and checks the health after the tween has run for part or all of its time. A
 * record must be bound to the scene's tween manager and an owner token before Heal, and the value
 * moves only as the engine steps. The cases cover rounding, the cap and how a running heal deals
 * with other changes.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "game/combat/HealthData.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

struct HealFixture : ::testing::Test {
  test::SceneFixture world{[](engine::Scene&) {}};
  engine::LifeToken owner = std::make_shared<const char>('o');
  HealthData Make(int current, int max) {
    HealthData h(max);
    h.CurrentHealth = current;
    return h;
  }
};

TEST_F(HealFixture, RoundsHalvesToEvenAndStopsAtTheMaximum) {
  struct Case {
    int current, max;
    float amount;
    int expected;
  };
  // The amount is rounded before the cap: 2.5 gives 2 and 3.5 gives 4, while 95 + 10 stops at 100.
  const Case cases[] = {{50, 100, 2.5f, 52}, {50, 100, 3.5f, 54}, {50, 100, 0.5f, 50},
                        {50, 100, 1.5f, 52}, {95, 100, 10.0f, 100}, {100, 100, 2.0f, 100}};
  for (const Case& c : cases) {
    HealthData h = Make(c.current, c.max);
    h.Bind(world.scene().tweens(), owner);
    h.Heal(c.amount);
    world.Simulate(0.1);
    EXPECT_EQ(h.CurrentHealth, c.expected) << c.current << " + " << c.amount;
  }
}

TEST_F(HealFixture, TweenTakesFiftyMillisecondsAndOwnsTheValue) {
  HealthData h = Make(50, 100);
  h.Bind(world.scene().tweens(), owner);
  h.Heal(10.0f);
  world.engine.StepFrames(1);
  EXPECT_GT(h.CurrentHealth, 50);
  EXPECT_LT(h.CurrentHealth, 60);
  // A hit while the heal runs is written over by the tween's next steps.
  h.CurrentHealth -= 30;
  // Four frames in all are about 67 ms, past the tween's 50 ms.
  world.engine.StepFrames(3);
  EXPECT_EQ(h.CurrentHealth, 60);
  EXPECT_FALSE(h.IsHealing());
}

TEST_F(HealFixture, SecondHealStartsFromWhereTheFirstStopped) {
  HealthData h = Make(50, 100);
  h.Bind(world.scene().tweens(), owner);
  h.Heal(10.0f);
  world.engine.StepFrames(1);
  const int midway = h.CurrentHealth;
  h.Heal(2.0f);  // stops the first tween where it is: its end value (60) is never applied
  world.Simulate(0.2);
  // If the first heal had got to 53, the result is 55, not 62.
  EXPECT_EQ(h.CurrentHealth, midway + 2);
}

}  // namespace
}  // namespace game

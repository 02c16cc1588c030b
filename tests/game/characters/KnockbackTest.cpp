/*
 * Exercises the push that a hit gives to both attacker and victim, driving real characters in a
 * simulated arena. Each test starts its own match, triggers a push through TakeDamage or directly
 * through ForceToDirection, then advances simulated time and checks logged events, velocity,
 * position and agent state. Simulated durations are chosen around the quarter-second push window,
 * so changing that window means revisiting them.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Joystick.h"
#include "game/core/GameEvents.h"
#include "game/ui/UIManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

std::vector<nlohmann::json> Knockbacks(ArenaFixture& arena) {
  std::vector<nlohmann::json> out;
  for (auto& line : arena.Events("knockback")) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST(Knockback, VictimSpeedFallsWithLevelAttackerAlwaysRecoilsAtTwelve) {
  struct Case {
    int victimLevelUps;
    float expected;
  };
  // The expected speeds fit 30 / (1 + level-ups): 30 / 2 = 15 after one and 30 / 4 = 7.5 after
  // three.
  for (const Case& c : {Case{0, 30.0f}, Case{1, 15.0f}, Case{3, 7.5f}}) {
    ArenaFixture arena;
    arena.StartMatch();
    Character& victim = *arena.rivals()[0];
    // Experience fed in for each successive level-up; a case with more than three would index past
    // the end.
    const int needed[] = {100, 250, 500};
    for (int i = 0; i < c.victimLevelUps; ++i) victim.LevelData().GainExperience(needed[i]);
    const glm::vec3 heroBefore = arena.hero().transform().position();
    const glm::vec3 victimBefore = victim.transform().position();
    victim.TakeDamage(10, &arena.hero());
    auto pushes = Knockbacks(arena);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_TRUE(pushes[0]["hitter"].get<bool>());  // the attacker first
    EXPECT_FLOAT_EQ(pushes[0]["speed"].get<float>(), 12.0f);
    EXPECT_FLOAT_EQ(pushes[1]["speed"].get<float>(), c.expected);
    // Both recoil away from each other.
    arena.Simulate(0.1);
    // Points from victim to attacker, so a positive dot product means moving away for the attacker
    // and a negative one does for the victim.
    const glm::vec3 apart = heroBefore - victimBefore;
    EXPECT_GT(glm::dot(arena.hero().transform().position() - heroBefore, apart), 0.0f) << "the attacker backs off";
    EXPECT_LT(glm::dot(victim.transform().position() - victimBefore, apart), 0.0f) << "the victim is pushed back";
  }
}

TEST(Knockback, PushesDoNotStackWithinAQuarterSecond) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& hero = arena.hero();
  Character& victim = *arena.rivals()[0];
  victim.TakeDamage(10, &hero);
  arena.Simulate(0.1);
  victim.TakeDamage(10, &hero);
  EXPECT_EQ(victim.GetHealthData().CurrentHealth, 80);  // damage still lands
  // Both events come from the first hit, one per character; the second hit, 0.1 s later, adds
  // none.
  EXPECT_EQ(Knockbacks(arena).size(), 2u);
  // Now 0.3 s after the first hit but only 0.2 s after the second, so a restarted push would still
  // be active here.
  arena.Simulate(0.2);
  EXPECT_FALSE(victim.isForcedDirection());
  EXPECT_TRUE(victim.agent()->enabled());  // back on solid ground
}

TEST(Knockback, HeroIgnoresTheStickWhilePushed) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& hero = arena.hero();
  engine::Joystick& stick = *UIManager::Instance().joystick;
  stick.SetInput({1.0f, 0.0f});
  arena.Simulate(0.1);
  EXPECT_NEAR(hero.rigidbody()->velocity().x, hero.moveSpeed, 0.01f);
  hero.TakeDamage(10, arena.rivals()[0]);
  ASSERT_TRUE(hero.isForcedDirection());
  // The stick is still held, so a velocity away from moveSpeed shows the push overrides it.
  arena.engine().StepFrames(2);
  EXPECT_GT(std::abs(hero.rigidbody()->velocity().x - hero.moveSpeed), 0.5f);
  arena.Simulate(0.3);
  EXPECT_FALSE(hero.isForcedDirection());
  EXPECT_NEAR(hero.rigidbody()->velocity().x, hero.moveSpeed, 0.01f);
}

TEST(Knockback, RivalPushedOverWaterIsStrandedAndDrowns) {
  ArenaFixture arena;  // water covers x in [-15, -11]
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  // Starts 0.8 units short of the water's edge at x = -11, close enough for the push to carry it
  // in.
  ArenaFixture::Place(rival, {-10.2f, 0.0f, 0.0f});
  arena.Simulate(0.1);
  rival.ForceToDirection({-1.0f, 0.0f, 0.0f}, false);
  arena.Simulate(0.4);
  EXPECT_TRUE(rival.stranded());
  EXPECT_FALSE(rival.agent()->enabled());
  // Still forced after 0.4 s, unlike a push that ends on ground, so the stranded rival cannot
  // resume its agent.
  EXPECT_TRUE(rival.isForcedDirection());
  EXPECT_TRUE(arena.RunUntil([&] { return rival.IsDead(); }, 3.0));
  auto deaths = arena.Events("death");
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(deaths[0])["cause"], "water");
  EXPECT_EQ(arena.Events("stranded").size(), 1u);
}

TEST(Knockback, RivalPushedOnGroundResumesItsAgent) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  ArenaFixture::Place(rival, {2.0f, 0.0f, 2.0f});
  arena.Simulate(0.1);
  rival.ForceToDirection({1.0f, 0.0f, 0.0f}, false);
  // The agent is switched off immediately, before any frame runs.
  EXPECT_FALSE(rival.agent()->enabled());
  arena.Simulate(0.3);
  EXPECT_TRUE(rival.agent()->enabled());
  EXPECT_FALSE(rival.isForcedDirection());
  EXPECT_GT(rival.transform().position().x, 2.5f);
}

}  // namespace
}  // namespace game

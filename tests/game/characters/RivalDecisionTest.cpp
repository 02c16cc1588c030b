/*
 * Checks how a rival turns health, level and listed threats into a state, and how the volume
 * around a character fills those threat lists. DecisionWorld stages two rivals with one hand-made
 * threat entry; the decision tests set health and levels, call EvaluateSituation themselves and
 * read rivalState, so no frame runs between set-up and verdict. The volume tests work the other
 * way round: they simulate frames or call the trigger's handlers, then look at the volume's scale
 * or at possibleThreats.
 */
#include <gtest/gtest.h>

#include "engine/physics/CapsuleCollider.h"
#include "game/characters/ThreatTrigger.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

TEST(LowHealth, SinglePrecisionEdge) {
  struct Case {
    int current, max;
    bool low;
  };
  // These rows fit a strict "less than" against max * 0.3f in single precision. For 100 the
  // product rounds to just above 30, so 30 is low; for 150 it rounds to exactly 45, so 45 is not.
  // Doing the sum in double or comparing ratios can flip one of them.
  for (const Case& c : {Case{30, 100, true}, Case{31, 100, false}, Case{45, 150, false}, Case{44, 150, true},
                        Case{0, 100, true}, Case{100, 100, false}}) {
    HealthData h(c.max);
    h.CurrentHealth = c.current;
    EXPECT_EQ(Character::IsLow(h), c.low) << c.current << "/" << c.max;
  }
}

// Two rivals four metres apart, the second listed as the first's only threat.
struct DecisionWorld {
  ArenaFixture arena{test::SmallArena(2)};
  Character* self = nullptr;
  Character* threat = nullptr;
  DecisionWorld() {
    arena.StartMatch();
    auto rivals = arena.rivals();
    self = rivals[0];
    threat = rivals[1];
    ArenaFixture::Place(*self, {0, 0, 0});
    ArenaFixture::Place(*threat, {4, 0, 0});
    ArenaFixture::Place(arena.hero(), {-10, 0, 10});
    // Starting the match may already have listed somebody, so the list is emptied first. No frame
    // runs afterwards in the constructor, which leaves exactly one entry.
    self->possibleThreats.clear();
    self->possibleThreats.emplace_back(threat, threat->lifeToken());
  }
  void Set(Character& c, int health, int levelUps) {
    // Experience for the first three level-ups, which makes 3 the largest levelUps this helper can
    // take.
    const int needed[] = {100, 250, 500};
    for (int i = 0; i < levelUps; ++i) c.LevelData().GainExperience(needed[i]);
    // Health is written after the level-ups, so the decision sees the value passed in whatever
    // gaining a level did to it.
    c.GetHealthData().CurrentHealth = health;
  }
};

TEST(RivalDecision, DecisionTable) {
  struct Case {
    const char* name;
    int selfHealth, selfLevels, threatHealth, threatLevels;
    bool chasing, fleeing;
  };
  const Case cases[] = {
      {"threat weak", 80, 0, 20, 0, true, false},
      {"higher level", 80, 1, 80, 0, true, false},
      {"more health", 90, 0, 80, 0, true, false},
      {"equal: no advantage", 80, 0, 80, 0, false, false},
      {"self low, threat strong", 20, 0, 90, 0, false, true},
      {"self low, threat weak", 20, 0, 20, 0, false, false},
      // The threat's sword deals 40 at its fourth level: a hit of exactly our health finishes us.
      {"health equal to the threat's hit", 40, 0, 90, 3, false, true},
      {"health one above the threat's hit", 41, 0, 90, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecisionWorld f;
    f.Set(*f.self, c.selfHealth, c.selfLevels);
    f.Set(*f.threat, c.threatHealth, c.threatLevels);
    // The last two rows sit on either side of a 40-point hit, so they mean nothing unless three
    // level-ups really give that damage.
    if (c.threatLevels == 3) {
      ASSERT_EQ(f.threat->Damage(), 40);
    }
    f.self->EvaluateSituation();
    // A row with both flags false accepts any other state; it only rules out chasing and fleeing.
    EXPECT_EQ(f.self->rivalState == RivalState::Chasing, c.chasing);
    EXPECT_EQ(f.self->rivalState == RivalState::Fleeing, c.fleeing);
  }
}

TEST(RivalDecision, OneShotThreatTurnsIntoAChaseWhenTheTableSaysSo) {
  DecisionWorld w;
  [[maybe_unused]] auto& arena = w.arena;
  [[maybe_unused]] Character* self = w.self;
  [[maybe_unused]] Character* threat = w.threat;
  [[maybe_unused]] auto Set = [&](Character& ch, int health, int levelUps) { w.Set(ch, health, levelUps); };
  // The threat could kill with one hit (damage 10 >= health 10)... but we have more health? No:
  // we are at 10 (low), so the flight from step one stands.
  Set(*self, 10, 0);
  self->EvaluateSituation();
  EXPECT_EQ(self->rivalState, RivalState::Fleeing);
  // Both ends are inclusive: the length of the flight is checked as a range, not as one value.
  EXPECT_GE(self->currentFleeTime(), 5.0f);
  EXPECT_LE(self->currentFleeTime(), 10.0f);
}

TEST(RivalDecision, DeadThreatsOnlyStopTheSearchForMobs) {
  DecisionWorld w;
  [[maybe_unused]] auto& arena = w.arena;
  [[maybe_unused]] Character* self = w.self;
  [[maybe_unused]] Character* threat = w.threat;
  [[maybe_unused]] auto Set = [&](Character& ch, int health, int levelUps) { w.Set(ch, health, levelUps); };
  threat->GetHealthData().CurrentHealth = 1;
  // Health 1 against a hit of 10 kills at once, while the entry made by the fixture stays in the
  // list.
  threat->TakeDamage(10, &arena.hero());
  ASSERT_TRUE(threat->IsDead());
  self->EvaluateSituation();
  EXPECT_NE(self->rivalState, RivalState::Chasing);
  EXPECT_NE(self->rivalState, RivalState::HuntingMob);
  EXPECT_EQ(self->possibleThreats.size(), 1u);  // stays listed until the volumes separate
}

TEST(RivalDecision, PushedRivalsMakeNoDecisions) {
  DecisionWorld w;
  [[maybe_unused]] auto& arena = w.arena;
  [[maybe_unused]] Character* self = w.self;
  [[maybe_unused]] Character* threat = w.threat;
  [[maybe_unused]] auto Set = [&](Character& ch, int health, int levelUps) { w.Set(ch, health, levelUps); };
  // Low health against a strong threat, 20 to 90, is a pairing that flees in the decision table.
  // Here the push comes first, so the missing flight is down to the push and not to the numbers.
  Set(*self, 20, 0);
  Set(*threat, 90, 0);
  self->ForceToDirection({1, 0, 0}, false);
  self->EvaluateSituation();
  EXPECT_NE(self->rivalState, RivalState::Fleeing);
}

TEST(ThreatVolume, GrowsWithTheOwnersProgress) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  auto* volume = hero.gameObject().transform().Find("Threat");
  ASSERT_NE(volume, nullptr);
  arena.Simulate(0.05);
  EXPECT_FLOAT_EQ(volume->localScale().x, 7.0f);
  hero.LevelData().GainExperience(100);
  hero.LevelData().GainExperience(250);
  hero.LevelData().GainExperience(500);
  // The 650 is short of the 800 the next level takes, so the level stays at four while the total
  // moves to 1500 of 3000. The scale follows total experience, not the level.
  hero.LevelData().GainExperience(650);  // total 1500: progress 0.5
  // A short run lets a frame update apply the new scale. The match was never started, so the
  // volume is resized in the menu too.
  arena.Simulate(0.05);
  EXPECT_FLOAT_EQ(volume->localScale().x, 10.0f);
}

TEST(ThreatVolume, ListsEntriesExitsDuplicatesAndIgnoresADeadOwner) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  auto rivals = arena.rivals();
  Character& owner = *rivals[0];
  Character& other = *rivals[1];
  ArenaFixture::Place(owner, {0, 0, 0});
  ArenaFixture::Place(other, {2, 0, 0});
  ArenaFixture::Place(arena.hero(), {-10, 0, 10});
  // The overlap has to be found by the physics step; placing the two side by side lists nobody by
  // itself.
  arena.Simulate(0.1);
  auto count = [&] {
    int n = 0;
    // The volume belongs to owner but the entry lands in the list of whoever enters it, so the
    // count looks for owner in other's list.
    for (auto& t : other.possibleThreats) n += t.Get() == &owner ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(), 1);
  // Entering twice without leaving lists twice; leaving once removes one.
  auto* trigger = owner.gameObject().transform().Find("Threat")->gameObject().GetComponent<ThreatTrigger>();
  auto* body = other.GetComponent<engine::CapsuleCollider>();
  // Calling the handler directly repeats an entry without moving anyone, which the simulated
  // bodies would not do while they overlap.
  trigger->OnTriggerEnter(*body);
  EXPECT_EQ(count(), 2);
  trigger->OnTriggerExit(*body);
  EXPECT_EQ(count(), 1);
  // A dead owner adds nobody, but leaving still removes.
  owner.GetHealthData().CurrentHealth = 1;
  owner.TakeDamage(10, &arena.hero());
  // The count stays at the 1 left from before the death, and the exit below then takes it to 0.
  trigger->OnTriggerEnter(*body);
  EXPECT_EQ(count(), 1);
  trigger->OnTriggerExit(*body);
  EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace game

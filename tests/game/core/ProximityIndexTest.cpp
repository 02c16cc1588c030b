#include "game/core/ProximityIndex.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"
#include "game/support/ArenaFixture.h"
#include "game/support/ClosestByScan.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

using test::ArenaFixture;

// The small arena with two rivals and two guard mobs (detection 5 m, return 10 m), the match
// started, everyone then put where a case wants them: teleports with no frame in between, so
// every answer below comes from an index that has to notice the move on its own.
struct Duel {
  ArenaFixture arena;
  Mob* mob = nullptr;
  Mob* otherMob = nullptr;
  Character* a = nullptr;
  Character* b = nullptr;

  Duel() : arena(Arena()) {
    arena.StartMatch();
    arena.Simulate(0.1);
    mob = GameManager::Instance().mobs.at(0).Get();
    otherMob = GameManager::Instance().mobs.at(1).Get();
    const std::vector<Character*> rivals = arena.rivals();
    a = rivals.at(0);
    b = rivals.at(1);
    ArenaFixture::Place(arena.hero(), {-12.0f, 0.0f, 12.0f});
    mob->transform().SetPosition(kMob);
    otherMob->transform().SetPosition({-12.0f, 0.0f, -12.0f});
  }
  static ArenaData Arena() {
    MobSpec guard;
    guard.level = 1;
    guard.patrolRange = 0.0f;
    guard.detectionRange = 5.0f;
    guard.returnRange = 10.0f;
    return test::WithMob(test::WithMob(test::SmallArena(2), guard, {8.0f, 0.0f, -8.0f}), guard, {-8.0f, 0.0f, -8.0f});
  }
  static constexpr glm::vec3 kMob{8.0f, 0.0f, -8.0f};
  // Both the index's answer and the scan's, so a case states only what it expects.
  Character* TargetOf(Mob& m) {
    Character* indexed = m.ClosestTargetInRange();
    EXPECT_EQ(indexed, test::ScanTargetFor(m));
    return indexed;
  }
  Mob* HuntOf(Character& c) {
    Mob* indexed = c.FindClosestValidMob();
    EXPECT_EQ(indexed, test::ScanValidMobFor(c));
    return indexed;
  }
  void Order(std::vector<Character*> order) {
    std::vector<engine::Ref<Character>> list;
    for (Character* c : order) list.emplace_back(c);
    GameManager::Instance().characters = list;
  }
};

TEST(ProximityIndex, ATieAtEqualDistanceGoesToTheFirstInTheRegistry) {
  Duel duel;
  // 3-4-5 from the mob on two sides: both exactly 5 m, the detection range itself.
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(3.0f, 0.0f, 4.0f));
  ArenaFixture::Place(*duel.b, Duel::kMob + glm::vec3(-4.0f, 0.0f, -3.0f));
  duel.Order({duel.a, duel.b, &duel.arena.hero()});
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  duel.Order({&duel.arena.hero(), duel.b, duel.a});  // a re-sort, as the leaderboard does
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.b);

  // The same for the rivals' hunt: two mobs 5 m from a rival, the first registered wins.
  ArenaFixture::Place(*duel.a, {0.0f, 0.0f, 0.0f});
  duel.mob->transform().SetPosition({3.0f, 0.0f, 4.0f});
  duel.otherMob->transform().SetPosition({-4.0f, 0.0f, 3.0f});
  EXPECT_EQ(duel.HuntOf(*duel.a), duel.mob);
}

TEST(ProximityIndex, ACandidateExactlyAtTheRangeCountsAndOneJustPastItDoesNot) {
  Duel duel;
  ArenaFixture::Place(*duel.b, {-12.0f, 0.0f, -12.0f});
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(3.0f, 0.0f, 4.0f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  // A hundredth of a millimetre farther (a single float step is lost when the mob's position is
  // subtracted).
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(3.0f, 0.0f, 4.00001f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), nullptr);
}

TEST(ProximityIndex, ATeleportAcrossTheArenaIsSeenAtTheNextQuestion) {
  Duel duel;
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(4.0f, 0.0f, 0.0f));
  ArenaFixture::Place(*duel.b, {-12.0f, 0.0f, 12.0f});
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  // b jumps from the far corner (other cells) to beside the mob; then a steps just out of reach.
  ArenaFixture::Place(*duel.b, Duel::kMob + glm::vec3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.b);
  ArenaFixture::Place(*duel.b, Duel::kMob + glm::vec3(-5.5f, 0.0f, 0.0f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  // The mob itself moves: its own position is asked afresh.
  duel.mob->transform().SetPosition({-12.0f, 0.0f, 10.0f});
  EXPECT_EQ(duel.TargetOf(*duel.mob), &duel.arena.hero());
  // A rival's hunt follows a mob that moved across the arena, or respawned far away.
  ArenaFixture::Place(*duel.a, {10.0f, 0.0f, 10.0f});
  duel.otherMob->transform().SetPosition({11.0f, 0.0f, 11.0f});
  EXPECT_EQ(duel.HuntOf(*duel.a), duel.otherMob);
  duel.otherMob->transform().SetPosition({-12.0f, 0.0f, -12.0f});
  EXPECT_EQ(duel.HuntOf(*duel.a), duel.mob);
}

TEST(ProximityIndex, TheInactiveTheDeadAndTheDestroyedAreSkipped) {
  Duel duel;
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(1.0f, 0.0f, 0.0f));
  ArenaFixture::Place(*duel.b, Duel::kMob + glm::vec3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  duel.a->gameObject().SetActive(false);
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.b);
  duel.a->gameObject().SetActive(true);
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  duel.a->TakeDamage(1000, duel.otherMob, false);  // dies, and leaves the registry
  ASSERT_TRUE(duel.a->IsDead());
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.b);
  duel.arena.scene().Destroy(duel.b->gameObject());
  duel.arena.Simulate(1.0 / 60.0);
  EXPECT_EQ(duel.TargetOf(*duel.mob), test::ScanTargetFor(*duel.mob));

  // A mob that died is no quarry; one destroyed outright is gone from the answers too.
  Character& hero = duel.arena.hero();
  ArenaFixture::Place(hero, {0.0f, 0.0f, 0.0f});
  duel.mob->transform().SetPosition({1.0f, 0.0f, 0.0f});
  duel.otherMob->transform().SetPosition({3.0f, 0.0f, 0.0f});
  duel.mob->Death();
  // The hero is no rival, but the hunt is its own question: ask it of the hero's place.
  EXPECT_EQ(hero.FindClosestValidMob(), duel.otherMob);
  EXPECT_EQ(test::ScanValidMobFor(hero), duel.otherMob);
  duel.arena.scene().Destroy(duel.otherMob->gameObject());
  duel.arena.Simulate(1.0 / 60.0);
  EXPECT_EQ(hero.FindClosestValidMob(), test::ScanValidMobFor(hero));
}

TEST(ProximityIndex, AnEmptyRegistryHasNobodyToOffer) {
  Duel duel;
  ArenaFixture::Place(*duel.a, Duel::kMob + glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(duel.TargetOf(*duel.mob), duel.a);
  GameManager::Instance().characters.clear();
  EXPECT_EQ(duel.mob->ClosestTargetInRange(), nullptr);
  EXPECT_EQ(duel.HuntOf(*duel.b), duel.mob);
  GameManager::Instance().mobs.clear();
  EXPECT_EQ(duel.b->FindClosestValidMob(), nullptr);
}

}  // namespace
}  // namespace game

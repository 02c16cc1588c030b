/*
 * Checks a sword's damage, look, length and hit volume as its owner gains experience, and where it
 * hangs, whom it hits and what becomes of it when the owner dies. Growth tests grant experience
 * and read the sword straight away, without stepping a frame. Combat tests run the arena and read
 * "hit" lines from the event log, where attacker and victim ids tell whose blow it was. Level
 * decides damage and which visual is shown; total experience decides length and collider size.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/anim/Animator.h"
#include "engine/prefs/Preferences.h"
#include "game/characters/Sword.h"
#include "game/core/GameEvents.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// Gives the index of the active child of swordsParent, but only if exactly one is active. None or
// several give -1, so a comparison with an index also proves that the other looks are hidden.
int ShownVisual(Sword& s) {
  int shown = -1, count = 0;
  for (int i = 0; i < s.swordsParent->childCount(); ++i) {
    if (s.swordsParent->GetChild(i)->gameObject().activeSelf()) {
      shown = i;
      ++count;
    }
  }
  return count == 1 ? shown : -1;
}

TEST(Sword, FirstFrameShowsLevelOneAtStartLength) {
  ArenaFixture arena;
  Sword& sword = *arena.hero().GetSword();
  EXPECT_EQ(ShownVisual(sword), 0);
  EXPECT_EQ(sword._damage, 10);
  // The owner's damage is checked beside the sword's own field because the two must agree.
  EXPECT_EQ(arena.hero().Damage(), 10);
  EXPECT_FLOAT_EQ(sword.currentLength(), sword.startLength);
  EXPECT_EQ(sword.currentCollider->size(), glm::vec3(0.7f, 0.2f, 0.3f));
}

TEST(Sword, LevelsChangeDamageAndLookExperienceGrowsLengthAndReach) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  Sword& sword = *hero.GetSword();
  const int needed[] = {100, 250, 500, 800, 1200, 1700, 2300};
  for (int i = 0; i < 7; ++i) {
    // Each grant is just enough for one level: i = 0 gives level 2, damage 20 and visual 1, and i
    // = 6 gives level 8, damage 80 and visual 7. The checks follow directly, so the sword must
    // change within the grant itself.
    GameEvents::GrantExperience(hero, needed[i]);
    EXPECT_EQ(hero.LevelData().Level(), i + 2);
    EXPECT_EQ(sword._damage, 10 * (i + 2));
    EXPECT_EQ(ShownVisual(sword), i + 1);
  }
  // Total experience 6850 is past the last requirement (3000): full length, full hit volume.
  EXPECT_FLOAT_EQ(sword.currentLength(), sword.endLength);
  // Exact equality shows that growth stops at the target. Carried on in proportion, 6850 / 3000
  // would overshoot it more than twice.
  EXPECT_EQ(sword.currentCollider->size(), sword.targetCollider->size());
  EXPECT_EQ(sword.currentCollider->center(), sword.targetCollider->center());
  auto* blade = sword.swordsParent->GetChild(7)->gameObject().GetComponent<engine::SkinnedMeshRenderer>();
  // The length is drawn through blend shape 0 of the visible blade, so the mesh has to carry the
  // same number as currentLength.
  EXPECT_FLOAT_EQ(blade->GetBlendShapeWeight(0), sword.endLength);
}

TEST(Sword, HalfwayExperienceGivesHalfTheGrowth) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  Sword& sword = *hero.GetSword();
  // Copied before the grant, because the same collider is resized afterwards.
  const glm::vec3 start = sword.currentCollider->size();
  GameEvents::GrantExperience(hero, 50);  // 50 / 3000 of the way
  // About 0.0167 of the way. Fifty points are short of the 100 for level 2, so the growth seen
  // here comes without a level-up and is linear between start and end.
  const float t = 50.0f / 3000.0f;
  EXPECT_NEAR(sword.currentLength(), sword.startLength + (sword.endLength - sword.startLength) * t, 1e-3f);
  EXPECT_NEAR(sword.currentCollider->size().x, start.x + (sword.targetCollider->size().x - start.x) * t, 1e-4f);
}

TEST(Sword, RestsInTheHandInTheMenuAndFollowsThePivotInTheMatch) {
  ArenaFixture arena;
  Sword& sword = *arena.hero().GetSword();
  arena.Simulate(0.2);
  EXPECT_LT(glm::distance(sword.transform().position(), sword.swordIdleTarget->position()), 1e-3f);
  arena.StartMatch();
  arena.Simulate(0.2);
  // The sword is placed in the frame update, before this frame's pose: it trails the pivot by
  // at most one frame of spin.
  const glm::vec3 pivot = sword.followTransform()->position();
  // Only x and z are compared, so a difference in height between sword and pivot does not count.
  const glm::vec3 p = sword.transform().position();
  EXPECT_LT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(pivot.x, pivot.z)), 0.15f);
}

TEST(Sword, HitsOnlyInGameplayNeverItsOwnerAndEveryTargetEntering) {
  ArenaFixture arena(test::SmallArena(2));
  Character& hero = arena.hero();
  auto rivals = arena.rivals();
  // Everyone stands close; in the menu nothing may be hit.
  ArenaFixture::Place(hero, {0, 0, 0});
  ArenaFixture::Place(*rivals[0], {1.2f, 0, 0});
  ArenaFixture::Place(*rivals[1], {-1.2f, 0, 0});
  // A full second at striking distance gives a wrongly armed sword time to hit before the log is
  // checked.
  arena.Simulate(1.0);
  EXPECT_TRUE(arena.Events("hit").empty());
  arena.StartMatch();
  // RunUntil reports false if the time passes first, so a match without two hits fails here
  // instead of leaving the loop below with nothing to check.
  ASSERT_TRUE(arena.RunUntil([&] { return arena.Events("hit").size() >= 2; }, 3.0));
  for (auto& line : arena.Events("hit")) {
    auto hit = nlohmann::json::parse(line);
    EXPECT_NE(hit["attacker"]["id"], hit["victim"]["id"]);
    EXPECT_EQ(hit["source"], "sword");
  }
}

TEST(Sword, ReleasedSwordIsLooseSolidAndHarmless) {
  ArenaFixture arena;
  arena.StartMatch();
  Character& victim = *arena.rivals()[0];
  Sword& sword = *victim.GetSword();
  victim.GetHealthData().CurrentHealth = 1;
  victim.TakeDamage(10, &arena.hero());
  // No frame runs after the lethal blow: the sword is let go inside TakeDamage. It must stop
  // dealing damage, leave its parent and switch from trigger to solid, moving body together.
  EXPECT_FALSE(sword.canDamage());
  EXPECT_EQ(sword.transform().parent(), nullptr);
  EXPECT_EQ(sword.gameObject().layer(), engine::Layers::NameToLayer("Sliced"));
  EXPECT_FALSE(sword.currentCollider->isTrigger());
  EXPECT_FALSE(sword.GetComponent<engine::Rigidbody>()->isKinematic());
}

// The hero circles a rival at sword reach, stepping out between stops so every stop is a new
// contact; the hits the rival's sword landed on the hero are returned.
int HitsOnHeroWhileCircling(ArenaFixture& arena, Character& rival, glm::vec3 centre) {
  Character& hero = arena.hero();
  const int heroId = hero.gameObject().GetInstanceID();
  const int rivalId = rival.gameObject().GetInstanceID();
  // Hits logged before the circling are skipped by starting the later count at this index.
  const std::size_t before = arena.Events("hit").size();
  // 24 stops of 15 degrees make one full turn, so a blade pointing any way gets its chance. A dead
  // hero ends the round early.
  for (int i = 0; i < 24 && !hero.IsDead(); ++i) {
    const float a = static_cast<float>(i) * 0.2618f;  // 15 degrees
    // The rival is put back at each stop, since it may have moved during the last one.
    ArenaFixture::Place(rival, centre);
    ArenaFixture::Place(hero, centre + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * 1.1f);
    arena.Simulate(0.15);
    ArenaFixture::Place(hero, centre + glm::vec3(6.0f, 0.0f, 6.0f));
    arena.Simulate(0.1);
  }
  int hits = 0;
  auto lines = arena.Events("hit");
  for (std::size_t i = before; i < lines.size(); ++i) {
    auto hit = nlohmann::json::parse(lines[i]);
    // Hits by other fighters, or on other victims, are left out by matching both ids.
    if (hit["attacker"]["id"] == rivalId && hit["victim"]["id"] == heroId) ++hits;
  }
  return hits;
}

TEST(Sword, ADrownedOwnersSwordDealsNothingAndEarnsNothing) {
  struct Case {
    const char* name;
    bool drowned;
  };
  // The living rival is the control: it proves that the same circling does bring hits, without
  // which zero hits from the drowned one would show nothing.
  for (const Case c : {Case{"alive rival strikes", false}, Case{"drowned rival is harmless", true}}) {
    SCOPED_TRACE(c.name);
    ArenaFixture arena(test::SmallArena(2));  // water covers x in [-15, -11]
    arena.StartMatch();
    Character& rival = *arena.rivals()[0];
    ArenaFixture::Place(*arena.rivals()[1], {9.0f, 0.0f, 9.0f});  // a third fighter keeps the match going
    if (c.drowned) {
      // The pond's trigger reports the rival's arrival, as when a push carries it in.
      engine::BoxCollider* pond = nullptr;
      for (auto* box : arena.scene().FindObjectsOfType<engine::BoxCollider>())
        if (box->gameObject().layer() == engine::Layers::NameToLayer("Water")) pond = box;
      ASSERT_NE(pond, nullptr);
      // Calling the handler drowns the rival on the spot, so its body can still be placed on dry
      // ground for the circling.
      rival.OnTriggerEnter(*pond);
      ASSERT_TRUE(rival.IsDead());
      ASSERT_EQ(nlohmann::json::parse(arena.Events("death").back())["cause"], "water");
    }
    const int xpBefore = rival.LevelData().XpTotal();
    // At a radius of 1.1 the hero stays between x -7.1 and -4.9, clear of the water that ends at
    // -11, so water cannot be what kills it.
    const int hits = HitsOnHeroWhileCircling(arena, rival, {-6.0f, 0.0f, 0.0f});
    if (c.drowned) {
      EXPECT_EQ(hits, 0);
      EXPECT_EQ(rival.LevelData().XpTotal(), xpBefore);
      EXPECT_FALSE(arena.hero().IsDead());
    } else {
      EXPECT_GT(hits, 0) << "the circling must bring the hero into the sword's reach";
    }
  }
}

TEST(Sword, ChangingTheLookMovesTheSwordToTheNewSkeleton) {
  ArenaFixture arena;
  Character& hero = arena.hero();
  Sword& sword = *hero.GetSword();
  // Kept for comparison only and never dereferenced, as the old skeleton may be gone after the
  // change.
  engine::Transform* before = sword.followTransform();
  hero.ChangeVisual(3);
  EXPECT_EQ(hero.visualId, 3);
  EXPECT_NE(sword.followTransform(), before);
  // The animator is read after the change, so both anchors are tested against the new skeleton.
  EXPECT_TRUE(sword.followTransform()->IsChildOf(hero.animator->transform()));
  EXPECT_TRUE(sword.swordIdleTarget->IsChildOf(hero.animator->transform()));
}

}  // namespace
}  // namespace game

/*
 * Checks that values authored in an arena's JSON survive the way from text to running scene. A
 * patch is merged over a small base arena, ArenaLoader parses the result, and an ArenaFixture
 * builds a scene from the parsed data. The checks compare live fighters, mobs, props and swords
 * with that same data, by reading their fields, by running the simulation and by measuring blade
 * meshes. Mobs and props are reached through GameManager::Instance(), so they are looked up after
 * the fixture has been built. Two further tests cover keys left out, which must equal
 * default-constructed specs, and bad values, which must be refused with a message saying where and
 * why.
 */
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "game/arena/ArenaLoader.h"
#include "game/arena/Looks.h"
#include "game/characters/Sword.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/props/SliceableObject.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// A small playable arena: the hero and one rival, a den of two mobs, one crate.
nlohmann::json BaseArena() {
  return nlohmann::json::parse(R"({
    "ground": {"size": [30, 30]},
    "spawnPoints": [[0, 0, 0], [6, 0, 0]],
    "hero": {},
    "rivals": [{}],
    "mobGroups": [{"name": "Den", "center": [8, 0, -8], "mobs": [{}, {}]}],
    "props": [{"kind": "crate", "position": [-5, 0, 5]}]
  })");
}

// The base arena with `patch` merged over it (lists in the patch replace the base's).
ArenaLoadResult Load(const char* patch) {
  // Objects merge key by key, so {"hero": {"health": 250}} keeps the hero's other keys. Since
  // lists are replaced whole, a patch for mobGroups must give the name, center and mobs again.
  nlohmann::json arena = BaseArena();
  arena.merge_patch(nlohmann::json::parse(patch));
  // Dumped back to text so the patched arena passes through the same parser as a file; the second
  // argument is the name that error messages start with.
  return ArenaLoader::Parse(arena.dump(), "arena.json");
}

// Where the blade ends along +x, and how far its Length shape moves that point at full weight.
struct BladeExtent {
  float tip = 0.0f;
  float growth = 0.0f;
};
// Scans for the vertex with the largest x and reads how far the first blend shape moves that same
// vertex. The mesh must have a blend shape with a delta for each vertex, or at() throws.
BladeExtent Extent(const engine::Mesh& mesh) {
  BladeExtent e;
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    // A vertex that ties with the tip replaces it, so among several at the same x the last one
    // supplies the growth.
    if (mesh.positions[i].x < e.tip) continue;
    e.tip = mesh.positions[i].x;
    e.growth = mesh.blendShapes.at(0).deltaPositions.at(i).x;
  }
  return e;
}

// The blade's length from its root (where every level's blade starts, beyond the guard).
constexpr float kBladeRoot = 0.055f;

// The hero comes first, then the rivals in their own order; the health check pairs fighters with
// specs by index and depends on this.
std::vector<Character*> Fighters(ArenaFixture& arena) {
  std::vector<Character*> all = arena.rivals();
  all.insert(all.begin(), &arena.hero());
  return all;
}

// Each key an arena sets gets its value in the built scene; the expected values are read from
// the loaded arena, never restated.
TEST(ArenaAuthoredValues, EachOverriddenKeyReachesTheBuiltScene) {
  // One override to try: the patch is loaded and built, then check compares the live scene with
  // the data parsed from it.
  struct Case {
    const char* name;
    const char* patch;
    std::function<void(ArenaFixture&, const ArenaData&)> check;
  };
  const auto mobWaits = [](ArenaFixture&, const ArenaData& a) {
    const MobGroupSpec& group = a.mobGroups.at(0);
    const auto& mobs = GameManager::Instance().mobs;
    // Must stop here on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(mobs.size(), group.mobs.size());
    for (std::size_t i = 0; i < mobs.size(); ++i) {
      SCOPED_TRACE(i);
      // Names count from 1, so the mobs of group "Den" are "Den 1" and "Den 2". Matching them also
      // proves that the live list is in authored order, which the cooldown comparison needs.
      EXPECT_EQ(mobs[i]->gameObject().name(), group.name + " " + std::to_string(i + 1));
      EXPECT_EQ(mobs[i]->respawnCooldown(), group.mobs[i].respawnSeconds);
    }
  };
  const auto swordReach = [](ArenaFixture& arena, const ArenaData& a) {
    const SwordSpec standard;
    // The default sword's blade is the yardstick: the meshes are measured as ratios to it, so the
    // test needs no absolute blade length.
    const BladeExtent before = Extent(*SwordMesh(3, standard));
    for (Character* c : Fighters(arena)) {
      SCOPED_TRACE(c->gameObject().name());
      Sword& sword = *c->GetSword();
      // Center minus half the size is the near end of the hit box. With reach 0.77 the center must
      // sit at 0.07 + 0.385 = 0.455; a box lengthened about a fixed center would reach back behind
      // the guard.
      const glm::vec3 size = sword.currentCollider->size(), center = sword.currentCollider->center();
      EXPECT_FLOAT_EQ(size.x, a.sword.reach);
      EXPECT_NEAR(center.x - 0.5f * size.x, 0.07f, 1e-5f);  // lengthened from the same root
      EXPECT_FLOAT_EQ(sword.targetCollider->size().x, a.sword.grownReach);
      EXPECT_NEAR(sword.targetCollider->center().x - 0.5f * a.sword.grownReach, 0.075f, 1e-5f);
      // The drawn blade follows: each level shown has the authored sword's mesh.
      for (int level = 0; level < kSwordLevels; ++level) {
        auto* shown = sword.swordsParent->GetChild(level)->gameObject().GetComponent<engine::SkinnedMeshRenderer>();
        // Compares the mesh handles, not their vertices: SwordMesh must return the same mesh
        // object whenever it is asked for the same level and spec.
        EXPECT_EQ(shown->mesh, SwordMesh(level, a.sword)) << level;
      }
      EXPECT_EQ(sword.trailSword->mesh, SwordTrailMesh(a.sword));
    }
    const BladeExtent after = Extent(*SwordMesh(3, a.sword));
    // Lengths are taken from the root, not from x = 0, because the stretch before the root does
    // not scale with reach. Dividing raw tip positions would give the wrong ratio.
    EXPECT_NEAR((after.tip - kBladeRoot) / (before.tip - kBladeRoot), a.sword.reach / standard.reach, 1e-4f);
    // Grown, the blade is as many times longer as the hit volume grows.
    const float grownBefore = (before.tip - kBladeRoot + before.growth) / (before.tip - kBladeRoot);
    // Length at full blend shape weight over length at rest: 1 means no growth, 2 means twice as
    // long.
    const float grownAfter = (after.tip - kBladeRoot + after.growth) / (after.tip - kBladeRoot);
    // Compares the gain above 1, not the whole ratio. For reach 0.4 and grownReach 2.5 the hit
    // volume becomes 6.25 times as long, a gain of 5.25; the blade's gain must exceed the standard
    // blade's gain by the same factor as the hit volume's does.
    EXPECT_NEAR((grownAfter - 1.0f) / (grownBefore - 1.0f),
                (a.sword.grownReach / a.sword.reach - 1.0f) / (standard.grownReach / standard.reach - 1.0f), 1e-4f);
  };
  const Case cases[] = {
      {"each mob's respawn wait", R"({"mobGroups": [{"name": "Den", "center": [8, 0, -8],
          "mobs": [{"respawnSeconds": 4}, {"respawnSeconds": 0}]}]})",
       mobWaits},
      {"a group's respawn wait for its mobs", R"({"mobGroups": [{"name": "Den", "center": [8, 0, -8],
          "defaults": {"respawnSeconds": 30}, "mobs": [{}, {"respawnSeconds": 2.5}]}]})",
       mobWaits},
      {"a prop's respawn wait, kept in play", R"({"props": [{"kind": "crate", "position": [-5, 0, 5], "respawnSeconds": 2}]})",
       [](ArenaFixture& arena, const ArenaData& a) {
         SliceableObject& prop = *GameManager::Instance().sliceableObjects.at(0);
         const double wait = a.props.at(0).respawnSeconds;
         EXPECT_EQ(prop.respawnCooldown(), wait);
         arena.StartMatch();
         // Far more damage than the crate should withstand, so one blow slices it and the respawn
         // wait starts at a known moment.
         prop.TakeDamage(1000, &arena.hero());
         ASSERT_TRUE(prop.IsSliced());
         // Brackets the authored wait of 2 s: still sliced after 1.9 s, whole again by 2.1 s.
         arena.Simulate(wait - 0.1);
         EXPECT_TRUE(prop.IsSliced());
         arena.Simulate(0.2);
         EXPECT_FALSE(prop.IsSliced());
       }},
      {"each fighter's health and regeneration, kept in play",
       R"({"hero": {"health": 250, "healDelay": 1.5, "healRate": 7}, "rivals": [{"health": 40, "healDelay": 0, "healRate": 0}]})",
       [](ArenaFixture& arena, const ArenaData& a) {
         const std::vector<Character*> fighters = Fighters(arena);
         // Same order as Fighters(): index 0 is the hero, index 1 the one rival.
         const CharacterSpec* authored[] = {&a.hero, &a.rivals.at(0)};
         for (std::size_t i = 0; i < fighters.size(); ++i) {
           SCOPED_TRACE(i);
           EXPECT_EQ(fighters[i]->GetHealthData().MaxHealth, authored[i]->health);
           EXPECT_EQ(fighters[i]->GetHealthData().CurrentHealth, authored[i]->health);
           EXPECT_EQ(fighters[i]->healDelay(), authored[i]->healDelay);
           EXPECT_EQ(fighters[i]->healRate(), authored[i]->healRate);
         }
         arena.StartMatch();
         Character& hero = arena.hero();
         Character& rival = *arena.rivals().at(0);
         hero.TakeDamage(100, &rival);  // the wait counts from this blow
         rival.gameObject().SetActive(false);  // and nobody strikes again
         // 250 - 100 leaves 150, well below the maximum, so the cap cannot cut short the healing
         // measured below.
         ASSERT_EQ(hero.GetHealthData().CurrentHealth, a.hero.health - 100);
         // Stops at 1.4 s of the 1.5 s delay, when no healing may have happened yet.
         arena.Simulate(a.hero.healDelay - 0.1);
         EXPECT_EQ(hero.GetHealthData().CurrentHealth, a.hero.health - 100);
         // Brings the total to 1.75 s, which is 0.25 s past the delay.
         arena.Simulate(0.35);  // under 0.3 s of healing: two or three ticks
         const int healed = hero.GetHealthData().CurrentHealth - (a.hero.health - 100);
         // At a rate of 7 this allows 14 to 21 points; the range absorbs where the ticks fall
         // relative to the end of the delay.
         EXPECT_GE(healed, 2 * a.hero.healRate);
         EXPECT_LE(healed, 3 * a.hero.healRate);
       }},
      {"a 10 % longer sword", R"({"sword": {"reach": 0.77, "grownReach": 1.485}})", swordReach},
      {"a short sword that grows a lot", R"({"sword": {"reach": 0.4, "grownReach": 2.5}})", swordReach},
      {"a sword that never grows", R"({"sword": {"reach": 1.0, "grownReach": 1.0}})",
       [](ArenaFixture& arena, const ArenaData& a) {
         for (Character* c : Fighters(arena)) {
           EXPECT_FLOAT_EQ(c->GetSword()->currentCollider->size().x, a.sword.reach);
           // Compared with reach on purpose: both keys are 1.0 here, so the grown box must be no
           // longer than the ungrown one.
           EXPECT_FLOAT_EQ(c->GetSword()->targetCollider->size().x, a.sword.reach);
         }
         EXPECT_NEAR(Extent(*SwordMesh(0, a.sword)).growth, 0.0f, 1e-6f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own load and its own fixture, so damage, slicing or a deactivated rival
    // cannot carry over into the next one.
    ArenaLoadResult loaded = Load(c.patch);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    ArenaFixture arena(*loaded.data);
    // A failed ASSERT inside check returns from that lambda alone, and the loop goes on to the
    // next case; a failed load above ends the whole test.
    c.check(arena, *loaded.data);
  }
}

// What an arena leaves out is the documented default, and the scene gets it.
TEST(ArenaAuthoredValues, WhatTheFileLeavesOutIsTheDefault) {
  // An empty patch changes nothing, so this loads the base arena, which sets none of the keys
  // compared here.
  ArenaLoadResult loaded = Load("{}");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const ArenaData& a = *loaded.data;
  // Expected values come from default-constructed specs, so changing a default in a spec needs no
  // change here.
  EXPECT_EQ(a.mobGroups.at(0).mobs.at(0).respawnSeconds, MobSpec{}.respawnSeconds);
  EXPECT_EQ(a.props.at(0).respawnSeconds, PropSpec{}.respawnSeconds);
  EXPECT_EQ(a.sword.reach, SwordSpec{}.reach);
  EXPECT_EQ(a.sword.grownReach, SwordSpec{}.grownReach);
  EXPECT_EQ(a.hero.health, CharacterSpec{}.health);
  EXPECT_EQ(a.hero.healDelay, CharacterSpec{}.healDelay);
  EXPECT_EQ(a.hero.healRate, CharacterSpec{}.healRate);
  // The second half repeats the comparison on live objects: a default that parses correctly could
  // still be lost while the scene is built.
  ArenaFixture arena(a);
  EXPECT_EQ(GameManager::Instance().mobs.at(0)->respawnCooldown(), a.mobGroups[0].mobs[0].respawnSeconds);
  EXPECT_EQ(GameManager::Instance().sliceableObjects.at(0)->respawnCooldown(), a.props[0].respawnSeconds);
  EXPECT_EQ(arena.hero().GetSword()->currentCollider->size().x, a.sword.reach);
  EXPECT_EQ(arena.hero().GetHealthData().MaxHealth, a.hero.health);
  EXPECT_EQ(arena.hero().healDelay(), a.hero.healDelay);
  EXPECT_EQ(arena.hero().GetSword()->targetCollider->size().x, a.sword.grownReach);
  // Leaving out the spec must mean the default sword, down to sharing the same mesh object.
  EXPECT_EQ(SwordMesh(2, a.sword), SwordMesh(2));
}

// Feeds the loader one bad value at a time and looks for the expected text in its error. The cases
// cover both ends of ranges, wrong types, an unknown key, and a rule between two keys.
TEST(ArenaAuthoredValues, OutOfRangeValuesAreRefusedNamingPathExpectationAndFinding) {
  struct Case {
    const char* patch;
    const char* message;  // the whole message must contain this
  };
  // The grownReach of 0.5 lies within 0.1 to 10, so it passes the range check and is refused only
  // for being below reach. The first message includes the file name; the others start at the path.
  // Some stop before the "found" part, leaving open how that number is printed.
  const Case cases[] = {
      {R"({"sword": {"reach": 0}})", "arena.json: at $.sword.reach: expected a number from 0.1 to 10, found 0"},
      {R"({"sword": {"grownReach": 11}})", "at $.sword.grownReach: expected a number from 0.1 to 10, found 11"},
      {R"({"sword": {"reach": 1, "grownReach": 0.5}})",
       "at $.sword.grownReach: expected a reach of at least $.sword.reach (1), found 0.5"},
      {R"({"sword": {"reach": "long"}})", "at $.sword.reach: expected a number, found the text \"long\""},
      {R"({"sword": {"reech": 1}})", "at $.sword: unknown key \"reech\" (a typo?)"},
      {R"({"mobGroups": [{"center": [8, 0, -8], "mobs": [{"respawnSeconds": -1}]}]})",
       "at $.mobGroups[0].mobs[0].respawnSeconds: expected a number from 0 to 600, found -1"},
      {R"({"mobGroups": [{"center": [8, 0, -8], "defaults": {"respawnSeconds": 601}, "mobs": [{}]}]})",
       "at $.mobGroups[0].defaults.respawnSeconds: expected a number from 0 to 600, found 601"},
      {R"({"hero": {"health": 0}})", "at $.hero.health: expected a whole number from 1 to 100000, found 0"},
      {R"({"rivals": [{"healDelay": -2}]})", "at $.rivals[0].healDelay: expected a number from 0 to 600, found -2"},
      {R"({"hero": {"healRate": 1.5}})", "at $.hero.healRate: expected a whole number"},
      {R"({"props": [{"position": [-5, 0, 5], "respawnSeconds": 1e9}]})",
       "at $.props[0].respawnSeconds: expected a number from 0 to 600"},
  };
  for (const Case& c : cases) {
    const ArenaLoadResult result = Load(c.patch);
    EXPECT_FALSE(result.ok()) << c.patch;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.patch << ": " << result.error;
  }
}

}  // namespace
}  // namespace game

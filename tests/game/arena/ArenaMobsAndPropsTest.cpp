/*
 * Checks the mob groups and props of an arena in two parts. The ArenaMobGroups tests parse small
 * fragments and look at the specs or the error text they give. The ShippedArena tests treat the
 * real arena as level design: they count its groups, levels and kinds, compare distances from the
 * spawn points, and make sure that nothing stands or patrols in water. Distances are taken on the
 * ground plane, and mob positions come from MobGroupSpec::MobPosition, so group centres and
 * offsets are already combined.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/arena/ArenaLoader.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// The fragment follows a comma and is closed by the brace added here, so it must hold at least one
// key and have no trailing comma. The rest is the smallest arena the loader accepts, which means
// an error can be put down to the fragment.
ArenaLoadResult Parse(const std::string& groupsAndProps) {
  return ArenaLoader::Parse(R"({"ground": {}, "hero": {}, )" + groupsAndProps + "}", "arena.json");
}

// The group's defaults are applied first and a mob's own keys override them one by one. The empty
// mob gets level 3 and health 90, and the second keeps that health but raises its level to 4. The
// third replaces the projectile attack and the patrol range of 0, and sets the remaining fields
// itself.
TEST(ArenaMobGroups, DefaultsFillWhatEachMobLeavesOutAndOffsetsAreOptional) {
  auto result = Parse(R"("mobGroups": [{"name": "Den", "center": [4, 0, -6], "radius": 2.5,
      "defaults": {"level": 3, "health": 90, "attackType": "projectile", "patrolRange": 0},
      "mobs": [{}, {"level": 4, "offset": [1, 0, 2]}, {"attackType": "melee", "patrolRange": 2,
               "detectionRange": 6, "returnRange": 11, "attackRange": 1.5, "speed": 2.5, "damage": 7,
               "xpReward": 120, "healRate": 20}]}])");
  ASSERT_TRUE(result.ok()) << result.error;
  const MobGroupSpec& g = result.data->mobGroups.at(0);
  EXPECT_EQ(g.name, "Den");
  EXPECT_EQ(g.center, glm::vec3(4, 0, -6));
  EXPECT_FLOAT_EQ(g.radius, 2.5f);
  ASSERT_EQ(g.mobs.size(), 3u);
  EXPECT_EQ(g.mobs[0].level, 3);
  EXPECT_EQ(g.mobs[0].health, 90);
  EXPECT_EQ(g.mobs[0].attackType, "projectile");
  // An offset that was left out stays empty and does not turn into (0, 0, 0), so a mob without a
  // chosen place can be told from one placed at the group's centre.
  EXPECT_FALSE(g.mobs[0].offset.has_value());
  EXPECT_EQ(g.mobs[1].level, 4);
  EXPECT_EQ(g.mobs[1].health, 90);
  ASSERT_TRUE(g.mobs[1].offset.has_value());
  EXPECT_EQ(*g.mobs[1].offset, glm::vec3(1, 0, 2));
  const MobSpec& m = g.mobs[2];
  EXPECT_EQ(m.attackType, "melee");
  EXPECT_FLOAT_EQ(m.patrolRange, 2.0f);
  EXPECT_FLOAT_EQ(m.detectionRange, 6.0f);
  EXPECT_FLOAT_EQ(m.returnRange, 11.0f);
  EXPECT_FLOAT_EQ(m.attackRange, 1.5f);
  EXPECT_FLOAT_EQ(m.speed, 2.5f);
  EXPECT_EQ(m.damage, 7);
  EXPECT_EQ(m.xpReward, 120);
  EXPECT_FLOAT_EQ(m.healRate, 20.0f);
}

TEST(ArenaMobGroups, PropsReadKindLookHealthAndReward) {
  auto result = Parse(R"("props": [{"kind": "vase", "variant": 2, "position": [1, 0, 2], "yaw": 45,
                                    "health": 12, "xpReward": 18}])");
  ASSERT_TRUE(result.ok()) << result.error;
  const PropSpec& p = result.data->props.at(0);
  EXPECT_EQ(p.kind, "vase");
  EXPECT_EQ(p.variant, 2);
  EXPECT_EQ(p.position, glm::vec3(1, 0, 2));
  EXPECT_FLOAT_EQ(p.yaw, 45.0f);
  EXPECT_EQ(p.health, 12);
  EXPECT_EQ(p.xpReward, 18);
}

TEST(ArenaMobGroups, BadEntriesNameThePathAndTheProblem) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;
  };
  // A defaults block takes the keys of a mob except `offset`, which would put the whole group on
  // one spot. Keys the loader does not know, such as `chaseRange` and `expReward`, are refused by
  // name. A prop's `kind` may be left out, as the look and health cases do, and the check still
  // gets to the field under test.
  const Case cases[] = {
      {"no mobs", R"("mobGroups": [{"center": [0, 0, 0], "mobs": []}])", "at $.mobGroups[0].mobs: expected"},
      {"no centre", R"("mobGroups": [{"mobs": [{}]}])", "at $.mobGroups[0].center: expected [x, y, z] numbers"},
      {"attack type", R"("mobGroups": [{"center": [0, 0, 0], "mobs": [{"attackType": "magic"}]}])",
       "at $.mobGroups[0].mobs[0].attackType: expected one of \"melee\", \"projectile\""},
      {"level 0", R"("mobGroups": [{"center": [0, 0, 0], "mobs": [{"level": 0}]}])",
       "at $.mobGroups[0].mobs[0].level: expected a whole number from 1 to 50"},
      {"old key", R"("mobGroups": [{"center": [0, 0, 0], "mobs": [{"chaseRange": 4}]}])",
       "at $.mobGroups[0].mobs[0]: unknown key \"chaseRange\""},
      {"offset in defaults", R"("mobGroups": [{"center": [0, 0, 0], "defaults": {"offset": [1, 0, 0]}, "mobs": [{}]}])",
       "at $.mobGroups[0].defaults: unknown key \"offset\""},
      {"far centre", R"("mobGroups": [{"center": [900, 0, 0], "mobs": [{}]}])",
       "at $.mobGroups[0].center: expected [x, y, z] numbers from -500 to 500, found an array [900,0,0]"},
      {"prop kind", R"("props": [{"kind": "chest", "position": [0, 0, 0]}])",
       "at $.props[0].kind: expected one of \"crate\", \"barrel\", \"vase\", \"crystal\""},
      {"prop look", R"("props": [{"position": [0, 0, 0], "variant": 3}])",
       "at $.props[0].variant: expected a whole number from 0 to 2"},
      {"prop health", R"("props": [{"position": [0, 0, 0], "health": 0}])", "at $.props[0].health: expected"},
      {"prop old key", R"("props": [{"position": [0, 0, 0], "expReward": 5}])",
       "at $.props[0]: unknown key \"expReward\""},
  };
  for (const Case& c : cases) {
    auto result = Parse(c.json);
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
  }
}

// Height is ignored: (0, 5, 0) and (3, 0, 4) are 5 apart.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

TEST(ShippedArena, HoldsFourishMobGroupsOfBothKindsAndPlentyOfProps) {
  const ArenaData a = test::ShippedArena();
  EXPECT_GE(a.mobGroups.size(), 3u);
  EXPECT_LE(a.mobGroups.size(), 5u);
  std::size_t mobs = 0;
  std::set<int> levels;
  std::set<std::string> kinds;
  // For each mob the loop sets one of these two flags, `patrolling` if its range is above 0 and
  // `standing` otherwise. Both being true at the end means the arena has mobs of either sort.
  bool patrolling = false, standing = false;
  for (const MobGroupSpec& g : a.mobGroups) {
    for (const MobSpec& m : g.mobs) {
      ++mobs;
      levels.insert(m.level);
      kinds.insert(m.attackType);
      (m.patrolRange > 0.0f ? patrolling : standing) = true;
    }
  }
  EXPECT_GE(mobs, 20u);
  EXPECT_LE(mobs, 30u);
  // Comparing whole sets checks two things at once: all five levels occur, and no mob has a level
  // outside 1 to 5.
  EXPECT_EQ(levels, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(kinds, (std::set<std::string>{"melee", "projectile"}));
  EXPECT_TRUE(patrolling);
  EXPECT_TRUE(standing);
  EXPECT_GE(a.props.size(), 30u);
  EXPECT_LE(a.props.size(), 60u);
  std::set<std::string> propKinds;
  for (const PropSpec& p : a.props) propKinds.insert(p.kind);
  // A prop can be a crate, barrel, vase or crystal, as the loader's error text lists, so four
  // different kinds means that all of them are used.
  EXPECT_EQ(propKinds.size(), 4u);
}

TEST(ShippedArena, FromEverySpawnPointPropsComeFirstThenWeakMobsThenStrongOnes) {
  const ArenaData a = test::ShippedArena();
  // An empty list gives infinity. That makes the comparisons below fail if there are no props,
  // since infinity is not less than the distance to a mob.
  auto nearest = [](const glm::vec3& from, auto&& positions) {
    float best = std::numeric_limits<float>::infinity();
    for (const glm::vec3& p : positions) best = std::min(best, Flat(from, p));
    return best;
  };
  std::vector<glm::vec3> props, weak, strong;
  for (const PropSpec& p : a.props) props.push_back(p.position);
  for (const MobGroupSpec& g : a.mobGroups) {
    for (std::size_t i = 0; i < g.mobs.size(); ++i) {
      // Levels 1 and 2 count as weak, 4 and 5 as strong. Level 3 goes into neither list, so its
      // mobs may stand anywhere without affecting the order.
      if (g.mobs[i].level <= 2) weak.push_back(g.MobPosition(i));
      if (g.mobs[i].level >= 4) strong.push_back(g.MobPosition(i));
    }
  }
  ASSERT_FALSE(weak.empty());
  // With no strong mobs the nearest one would be infinitely far away, and "weak before strong"
  // would pass without comparing anything.
  ASSERT_FALSE(strong.empty());
  for (const glm::vec3& s : a.spawnPoints) {
    const float prop = nearest(s, props), weakMob = nearest(s, weak), strongMob = nearest(s, strong);
    EXPECT_LT(prop, weakMob) << s.x << "," << s.z;
    EXPECT_LT(weakMob, strongMob) << s.x << "," << s.z;
    EXPECT_GT(weakMob, 5.0f) << "a weak mob would notice a fighter on its spawn point";
  }
}

TEST(ShippedArena, NothingStandsInTheWaterOrOffTheGround) {
  const ArenaData a = test::ShippedArena();
  // True for a point in water or within 1 unit of it, and also for one less than 2 units inside
  // the rim or beyond it. A pool at x = -26 that is 8 wide reaches 4 + 1 = 5 units from its
  // centre, so x = -21.5 still counts as wet if z matches. The pool's size.y is its extent along
  // z.
  auto inWater = [&](const glm::vec3& p) {
    for (const WaterSpec& w : a.water) {
      if (std::abs(p.x - w.position.x) < w.size.x * 0.5f + 1.0f && std::abs(p.z - w.position.z) < w.size.y * 0.5f + 1.0f)
        return true;
    }
    // On a ground 60 wide, this refuses anything beyond 28 units from the centre.
    return std::abs(p.x) > a.groundSize.x * 0.5f - 2.0f || std::abs(p.z) > a.groundSize.y * 0.5f - 2.0f;
  };
  for (const PropSpec& p : a.props) EXPECT_FALSE(inWater(p.position)) << p.position.x << "," << p.position.z;
  for (const MobGroupSpec& g : a.mobGroups) {
    // Nor does a mob wander into it within its patrol range.
    for (std::size_t i = 0; i < g.mobs.size(); ++i) {
      const float reach = g.mobs[i].patrolRange;
      // Tests the mob's own place and the four points at full patrol range along the axes. These
      // are samples and not the whole circle, and the 1 unit margin in inWater gives some slack
      // between them. With a patrol range of 0 all five fall on the same point.
      for (const glm::vec3 d : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1),
                                glm::vec3(0, 0, -1)})
        EXPECT_FALSE(inWater(g.MobPosition(i) + d * reach)) << g.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace game

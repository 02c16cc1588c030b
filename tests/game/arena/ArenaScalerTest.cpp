/*
 * Checks ArenaScaler::Scale, which makes a larger arena out of several copies of a base one. The
 * tests work on plain ArenaData: list lengths and ground area must grow with the number of copies,
 * copied positions must stay on the ground and apart, and rival names must stay distinct. The last
 * test boots a GameSession with a scaled arena, to show that the data also works once it is built
 * into a scene.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "game/arena/ArenaScaler.h"
#include "game/characters/Character.h"
#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// A small arena with one of everything, so every list has something to copy.
ArenaData OneOfEach() {
  // The argument is the number of rivals. Of the three mobs in the group the middle one alone has
  // an offset, so both placed and unplaced mobs get scaled. It stands at (8, 0, 8) + (3, 0, -5) =
  // (11, 0, 3), away from the group's centre.
  ArenaData a = test::SmallArena(2);
  a.obstacles.push_back(ObstacleSpec{"rock", {4.0f, 0.0f, -5.0f}, {2.0f, 2.0f, 2.0f}, 15.0f, glm::vec4(1.0f)});
  MobGroupSpec group;
  group.center = {8.0f, 0.0f, 8.0f};
  group.radius = 4.0f;
  MobSpec placed;
  placed.offset = glm::vec3(3.0f, 0.0f, -5.0f);
  group.mobs = {MobSpec{}, placed, MobSpec{}};
  a.mobGroups.push_back(group);
  PropSpec crate;
  crate.position = {-4.0f, 0.0f, 10.0f};
  crate.yaw = 30.0f;
  a.props.push_back(crate);
  return a;
}

bool Inside(const glm::vec2& ground, const glm::vec3& p) {
  return std::abs(p.x) <= ground.x * 0.5f && std::abs(p.z) <= ground.y * 0.5f;
}

TEST(ArenaScaler, RepeatsEveryListOncePerCopyOverAGroundThatGrowsWithIt) {
  const ArenaData base = OneOfEach();
  // The counts include 2, 3, 7 and 10, for which the copies cannot fill a square grid.
  for (int copies : {1, 2, 3, 4, 7, 10}) {
    const ArenaData big = ArenaScaler::Scale(base, copies);
    const std::size_t k = static_cast<std::size_t>(copies);
    EXPECT_EQ(big.rivals.size(), base.rivals.size() * k) << copies;
    EXPECT_EQ(big.spawnPoints.size(), base.spawnPoints.size() * k) << copies;
    EXPECT_EQ(big.obstacles.size(), base.obstacles.size() * k) << copies;
    EXPECT_EQ(big.water.size(), base.water.size() * k) << copies;
    EXPECT_EQ(big.mobGroups.size(), base.mobGroups.size() * k) << copies;
    EXPECT_EQ(big.props.size(), base.props.size() * k) << copies;
    // Same fighters per square metre.
    const float area = big.groundSize.x * big.groundSize.y;
    // The ground's area grows by the number of copies, not each of its sides. The tolerance is a
    // fraction of the area, because float rounding grows with the value.
    EXPECT_NEAR(area, base.groundSize.x * base.groundSize.y * static_cast<float>(copies), area * 1e-4f) << copies;
    for (const glm::vec3& p : big.spawnPoints) EXPECT_TRUE(Inside(big.groundSize, p)) << copies;
    for (const MobGroupSpec& g : big.mobGroups) {
      EXPECT_TRUE(Inside(big.groundSize, g.center)) << copies;
      ASSERT_EQ(g.mobs.size(), 3u);
      for (std::size_t m = 0; m < g.mobs.size(); ++m) EXPECT_TRUE(Inside(big.groundSize, g.MobPosition(m))) << copies;
    }
    for (const PropSpec& p : big.props) EXPECT_TRUE(Inside(big.groundSize, p.position)) << copies;
    // Nothing else changes.
    EXPECT_EQ(big.countdownSeconds, base.countdownSeconds);
    EXPECT_EQ(big.damages, base.damages);
    EXPECT_EQ(big.hero.moveSpeed, base.hero.moveSpeed);
  }
}

TEST(ArenaScaler, CopiesDoNotLandOnEachOther) {
  const ArenaData base = OneOfEach();
  const ArenaData big = ArenaScaler::Scale(base, 10);
  // Starting j at i + 1 compares each pair once and never a point with itself. Ten copies laid on
  // the same spot would give distances of 0.
  for (std::size_t i = 0; i < big.spawnPoints.size(); ++i) {
    for (std::size_t j = i + 1; j < big.spawnPoints.size(); ++j) {
      EXPECT_GT(glm::distance(big.spawnPoints[i], big.spawnPoints[j]), 1.0f) << i << " and " << j;
    }
  }
}

TEST(ArenaScaler, EmptyListsStayEmptyAndOneCopyIsTheArenaItself) {
  // An arena with nothing to repeat must not divide by a list's size or invent entries.
  ArenaData bare = test::SmallArena(0);
  bare.spawnPoints.clear();
  bare.water.clear();
  const ArenaData big = ArenaScaler::Scale(bare, 10);
  EXPECT_TRUE(big.rivals.empty());
  EXPECT_TRUE(big.spawnPoints.empty());
  EXPECT_TRUE(big.water.empty());
  EXPECT_TRUE(big.mobGroups.empty());
  EXPECT_TRUE(big.props.empty());

  const ArenaData base = OneOfEach();
  // One copy, zero and a negative count all give back the base arena unchanged, with its spawn
  // points in their old order.
  for (int copies : {1, 0, -3}) {
    const ArenaData same = ArenaScaler::Scale(base, copies);
    EXPECT_EQ(same.name, base.name);
    EXPECT_EQ(same.groundSize, base.groundSize);
    ASSERT_EQ(same.spawnPoints.size(), base.spawnPoints.size());
    for (std::size_t i = 0; i < base.spawnPoints.size(); ++i) EXPECT_EQ(same.spawnPoints[i], base.spawnPoints[i]);
  }
}

TEST(ArenaScaler, EveryRivalOfTheLargerArenaCanHaveANameOfItsOwn) {
  ArenaData base = OneOfEach();
  base.characterNames = "Alex,Jamie";
  const ArenaData big = ArenaScaler::Scale(base, 3);
  // The first copy keeps the plain names and later ones add their number. Two names over three
  // copies make six, enough for the base arena's two rivals times three.
  EXPECT_EQ(big.characterNames, "Alex,Jamie,Alex 2,Jamie 2,Alex 3,Jamie 3");
}

TEST(ArenaScaler, TheLargerArenaBuildsAndEveryFighterGetsASpawnAndAName) {
  const ArenaData base = test::ShippedArena();
  SessionOptions options;
  options.arena = ArenaScaler::Scale(base, 3);
  options.loadingTime = 0;
  engine::Log::SetConsoleEnabled(false);
  GameSession session(std::move(options));
  session.Boot();
  // The arena has to be running before the scene is searched, so this is an ASSERT. The two frames
  // stepped afterwards let the new objects take part in an update before they are counted.
  ASSERT_TRUE(session.RunUntilArena(10));
  session.engine().StepFrames(2);
  const auto fighters = session.engine().activeScene()->FindObjectsOfType<Character>();
  // The hero is not copied: six rivals in three copies make 1 + 18 = 19 fighters.
  EXPECT_EQ(fighters.size(), 1 + base.rivals.size() * 3);
  for (std::size_t i = 0; i < fighters.size(); ++i) {
    // A fighter still called "Unknown" did not receive a name from the list.
    EXPECT_NE(fighters[i]->characterName, "Unknown");
    for (std::size_t j = i + 1; j < fighters.size(); ++j) {
      EXPECT_GT(glm::distance(fighters[i]->transform().position(), fighters[j]->transform().position()), 1.0f);
    }
  }
}

}  // namespace
}  // namespace game

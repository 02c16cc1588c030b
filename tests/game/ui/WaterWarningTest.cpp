/*
 * Checks the water warning first as plain arithmetic, distance to the nearest area and the
 * closeness made from it, and then in a full arena where the hero is placed at chosen distances
 * from a shore. The arena test needs a frame after each placement, because the warning updates its
 * label, glow and closeness as frames run. It also needs the match started, since the menu keeps
 * the warning hidden.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/WaterWarning.h"

namespace game {
namespace {

using test::ArenaFixture;

TEST(WaterWarning, DistanceToTheNearestWaterArea) {
  // Each area is min x, min z, max x, max z. The last case below, (-3, -9), is nearest to the
  // corner (-6, -5), 3 m and 4 m away along the axes, so 5 m in all.
  const std::vector<glm::vec4> areas = {{-10.0f, -5.0f, -6.0f, 5.0f}, {2.0f, 8.0f, 6.0f, 10.0f}};
  struct Case {
    glm::vec2 at;
    float metres;
  };
  for (const Case& c : {Case{{-8.0f, 0.0f}, 0.0f},    // inside
                        Case{{-6.0f, 5.0f}, 0.0f},    // on a corner
                        Case{{-3.0f, 0.0f}, 3.0f},    // beside the first
                        Case{{-1.0f, 9.0f}, 3.0f},    // beside the second, far from the first
                        Case{{4.0f, 4.0f}, 4.0f},     // under the second
                        Case{{-3.0f, -9.0f}, 5.0f}})  // diagonally off a corner (3, 4)
  {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.y);
    EXPECT_NEAR(WaterWarning::DistanceToWater(c.at, areas), c.metres, 1e-5f);
  }
  EXPECT_GT(WaterWarning::DistanceToWater({0.0f, 0.0f}, {}), 1e6f) << "no water, nothing near";
  EXPECT_EQ(WaterWarning::Closeness(0.0f, 4.0f), 1.0f);
  // Closeness falls in a straight line from 1 at the water to 0 at the warning distance: 1 - 1/4 =
  // 0.75. Beyond that distance it stays at 0 and does not go negative.
  EXPECT_EQ(WaterWarning::Closeness(1.0f, 4.0f), 0.75f);
  EXPECT_EQ(WaterWarning::Closeness(4.0f, 4.0f), 0.0f);
  EXPECT_EQ(WaterWarning::Closeness(9.0f, 4.0f), 0.0f);
}

// Where the shipped arena's first water area has its east shore (x), and the middle of it (z).
struct Shore {
  float x;
  float z;
};
// A water area's position is its centre and its size the full extent, so half the width leads to
// the shore. at(0) throws if the arena has no water.
Shore EastShoreOfFirstWater(const ArenaData& arena) {
  const WaterSpec& w = arena.water.at(0);
  return {w.position.x + w.size.x * 0.5f, w.position.z};
}

TEST(WaterWarning, GrowsAsTheHeroNearsTheWaterOnlyDuringTheMatch) {
  const ArenaData shipped = test::ShippedArena();
  ArenaFixture arena(shipped);
  WaterWarning* warning = arena.scene().FindObjectOfType<WaterWarning>();
  ASSERT_NE(warning, nullptr);
  ASSERT_EQ(warning->waterAreas.size(), shipped.water.size());
  const Shore shore = EastShoreOfFirstWater(shipped);
  Character& hero = arena.hero();

  // On the menu nothing shows, however near the hero stands.
  ArenaFixture::Place(hero, {shore.x + 1.0f, 0.0f, shore.z});
  arena.engine().StepFrames(1);
  EXPECT_EQ(warning->closeness(), 0.0f);
  EXPECT_FALSE(warning->label->activeSelf());

  arena.StartMatch();
  // Below any closeness, so the first and farthest stop, where closeness is 0, passes the strict
  // comparison too.
  float before = -1.0f;
  for (float away : {warning->warnDistance + 2.0f, warning->warnDistance * 0.75f, warning->warnDistance * 0.25f}) {
    SCOPED_TRACE(testing::Message() << away << " m from the water");
    ArenaFixture::Place(hero, {shore.x + away, 0.0f, shore.z});
    arena.engine().StepFrames(1);
    const bool near = away < warning->warnDistance;
    EXPECT_EQ(warning->label->activeSelf(), near);
    EXPECT_EQ(warning->glow->color.a > 0.0f, near);
    EXPECT_GT(warning->closeness(), before) << "closer reads stronger";
    before = warning->closeness();
    // The expected value uses where the hero stands after the frame, since the frame may have
    // moved him slightly from where he was placed.
    EXPECT_NEAR(warning->closeness(), WaterWarning::Closeness(hero.transform().position().x - shore.x, warning->warnDistance),
                0.02f);
  }
  EXPECT_FALSE(hero.IsDead()) << "a warning, not a fall";
}

}  // namespace
}  // namespace game

// The water grid answers "in water within a margin" exactly as a scan of every area does:
// on the shipped arena's water, on its tenfold copy, on edges met to the last bit, far away,
// and for margins past the ones it was built for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "game/arena/ArenaScaler.h"
#include "game/sim/WaterGrid.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

bool Scan(const std::vector<WaterSpec>& water, const glm::vec3& p, float margin) {
  for (const WaterSpec& w : water) {
    if (std::abs(p.x - w.position.x) < w.size.x * 0.5f + margin && std::abs(p.z - w.position.z) < w.size.y * 0.5f + margin)
      return true;
  }
  return false;
}

// Points strewn over the areas' surroundings, plus every area's edges and corners met exactly
// (where a rounding slip in the grid would show) and points just inside and outside them.
std::vector<glm::vec3> Probes(const std::vector<WaterSpec>& water, float margin, std::mt19937& rng) {
  std::vector<glm::vec3> points;
  std::uniform_real_distribution<float> spread(-1.2f, 1.2f);
  for (const WaterSpec& w : water) {
    const float hx = w.size.x * 0.5f + margin, hz = w.size.y * 0.5f + margin;
    for (int i = 0; i < 200; ++i) points.push_back({w.position.x + spread(rng) * hx * 1.5f, 0.0f, w.position.z + spread(rng) * hz * 1.5f});
    for (const float sx : {-1.0f, 1.0f}) {
      for (const float sz : {-1.0f, 0.0f, 1.0f}) {
        const glm::vec3 edge{w.position.x + sx * hx, 0.0f, w.position.z + sz * hz};
        for (const float toward : {-1.0f, 1.0f}) {
          points.push_back(edge);
          points.push_back({std::nextafter(edge.x, edge.x + toward * 1e9f), 0.0f, edge.z});
          points.push_back({edge.x, 0.0f, std::nextafter(edge.z, edge.z + toward * 1e9f)});
        }
      }
    }
  }
  points.push_back({1e6f, 0.0f, -1e6f});
  points.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
  points.push_back({std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
  return points;
}

TEST(WaterGridTest, AnswersAsTheScanDoes) {
  const ArenaData shipped = test::ShippedArena();
  std::vector<WaterSpec> overlapping;  // areas that overlap and nest, of very different sizes
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(-40.0f, 40.0f), size(0.2f, 25.0f);
  for (int i = 0; i < 60; ++i) overlapping.push_back({{at(rng), 0.0f, at(rng)}, {size(rng), size(rng)}});
  const struct {
    const char* name;
    std::vector<WaterSpec> water;
  } cases[] = {
      {"the shipped arena", shipped.water},
      {"the shipped arena ten times over", ArenaScaler::Scale(shipped, 10).water},
      {"overlapping areas", overlapping},
      {"one area", {{{3.0f, 0.0f, -2.0f}, {4.0f, 6.0f}}}},
      {"no water", {}},
  };
  constexpr float kBuiltFor = 1.0f;
  for (const auto& c : cases) {
    WaterGrid grid;
    grid.Build(c.water, kBuiltFor);
    for (const float margin : {0.0f, 0.8f, 1.0f, 2.5f}) {
      int inside = 0;
      for (const glm::vec3& p : Probes(c.water, margin, rng)) {
        const bool expected = Scan(c.water, p, margin);
        inside += expected ? 1 : 0;
        ASSERT_EQ(grid.Contains(p, margin), expected) << c.name << ", margin " << margin << ", at (" << p.x << ", " << p.z << ")";
      }
      if (!c.water.empty()) {
        EXPECT_GT(inside, 0) << c.name << ": the probes reach into the water";
      }
    }
  }
}

}  // namespace
}  // namespace game

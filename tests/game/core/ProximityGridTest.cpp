/*
 * Holds a spatial grid to the answers of a plain linear search: the nearest accepted point within
 * reach, the lowest slot on a tie, and -1 when nothing qualifies. Points are added under their
 * slot numbers, Build is called once after the last of them, and queries come after that. One test
 * compares grid and search over random layouts; the others pin down ties, the reach limit, cell
 * edges, non-finite input and a distant outlier.
 */
#include "game/core/ProximityGrid.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Points {
  std::vector<glm::vec3> at;  // slot i stands at at[i]
  ProximityGrid grid;

  // An empty order files the slots as they come. An order of {2, 0, 1} files at[2] first but still
  // as slot 2, so filing order and slot number can differ.
  explicit Points(std::vector<glm::vec3> points, std::vector<std::uint32_t> order = {}) : at(std::move(points)) {
    if (order.empty())
      for (std::uint32_t i = 0; i < at.size(); ++i) order.push_back(i);
    for (std::uint32_t slot : order) grid.Add(slot, at[slot]);
    grid.Build();
  }
  [[nodiscard]] int Nearest(glm::vec3 from, float reach = kInf) const {
    return grid.Nearest(from, reach, [](std::uint32_t, float) { return true; });
  }
};

// The scan the grid stands in for: every slot in order, strictly closer replacing.
template <class Accept>
int Scan(const std::vector<glm::vec3>& at, glm::vec3 from, float reach, Accept accept) {
  int best = -1;
  float bestDistance = kInf;
  for (std::uint32_t i = 0; i < at.size(); ++i) {
    const float d = glm::distance(from, at[i]);
    // With a NaN distance or reach the first comparison is false, so nothing is skipped for it
    // here. A NaN or infinite distance is stopped below, since it is not less than the infinite
    // starting best.
    if (d > reach || !accept(i, d)) continue;
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

TEST(ProximityGrid, AnswersAsTheScanDoesOverManyLayouts) {
  struct Layout {
    const char* name;
    int count;
    float spread;      // half the side of the square the points fall in (metres)
    float clusterSize; // 0: spread evenly; else points in clumps of this radius
    float step;        // > 0: coordinates on multiples of it (ties, points on cell edges)
  };
  const Layout layouts[] = {
      {"one point", 1, 20.0f, 0.0f, 0.0f},
      {"a few, spread", 7, 20.0f, 0.0f, 0.0f},
      {"a crowd, spread", 300, 70.0f, 0.0f, 0.0f},
      {"groups of mobs", 270, 70.0f, 3.0f, 0.0f},
      {"on a lattice (ties)", 200, 10.0f, 0.0f, 1.0f},
      {"all on one spot", 12, 0.0f, 0.0f, 0.0f},
      {"on a line", 50, 40.0f, 0.0f, 0.5f},
  };
  const float reaches[] = {kInf, 5.0f, 10.0f, 0.0f, 0.5f};
  // The fixed seed repeats the same random sequence, so a failing query can be run again.
  std::mt19937 rng(17);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::uniform_real_distribution<float> coord(-layout.spread, layout.spread);
    std::uniform_real_distribution<float> height(-0.5f, 2.0f);
    std::uniform_real_distribution<float> near(-layout.clusterSize, layout.clusterSize);
    std::vector<glm::vec3> at;
    glm::vec3 centre{};
    for (int i = 0; i < layout.count; ++i) {
      // Lattice layouts stay flat. The others vary in height, so with a spread of 0 the points
      // share x and z but stand one above another.
      glm::vec3 p{coord(rng), layout.step > 0.0f ? 0.0f : height(rng), coord(rng)};
      if (layout.clusterSize > 0.0f) {
        // Point 0 sets the first centre and each ninth point a new one, so 270 points make 30
        // clumps.
        if (i % 9 == 0) centre = p;
        p = centre + glm::vec3(near(rng), 0.0f, near(rng));
      }
      // With a step of 0.5, a coordinate of 1.3 becomes round(2.6) * 0.5 = 1.5, which makes
      // exactly equal distances common.
      if (layout.step > 0.0f) p = glm::round(p / layout.step) * layout.step;
      if (std::string_view(layout.name) == "on a line") p.z = 3.0f;
      at.push_back(p);
    }
    // Filed in a shuffled order: the tie still goes to the lowest slot.
    std::vector<std::uint32_t> order(at.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    const Points points(at, order);
    // Queries also fall outside the points: a spread of 20 gives -35 to 35, and a spread of 0
    // still gives -5 to 5.
    std::uniform_real_distribution<float> query(-layout.spread * 1.5f - 5.0f, layout.spread * 1.5f + 5.0f);
    for (int q = 0; q < 400; ++q) {
      glm::vec3 from{query(rng), 0.0f, query(rng)};
      if (layout.step > 0.0f) from = glm::round(from / layout.step) * layout.step;
      if (q % 7 == 0) from = at[static_cast<std::size_t>(q) % at.size()];  // on a point itself
      const std::uint32_t refused = static_cast<std::uint32_t>(q % 4);  // every 4th slot refused, or none
      // With refused at 1, slots 1, 5, 9 and so on are turned down. Slot 0 is accepted in each
      // case, because 0 % 4 cannot equal a nonzero refused.
      auto accept = [refused](std::uint32_t slot, float) { return refused == 0 || slot % 4 != refused; };
      for (float reach : reaches) {
        ASSERT_EQ(points.grid.Nearest(from, reach, accept), Scan(points.at, from, reach, accept))
            << "from (" << from.x << ", " << from.z << ") reach " << reach;
      }
    }
  }
}

TEST(ProximityGrid, ATieAtEqualDistanceGoesToTheLowestSlotWhereverItIsFiled) {
  // 3-4-5 triangles: exactly 5 in float, in three different directions.
  const std::vector<glm::vec3> at{{30.0f, 0, 30.0f}, {3.0f, 0, 4.0f}, {-4.0f, 0, -3.0f}, {4.0f, 0, -3.0f}, {-30.0f, 0, -30.0f}};
  // Slots 1, 2 and 3 tie at 5 while 0 and 4 lie about 42 away; the orders file the tied slots
  // differently.
  const std::vector<std::vector<std::uint32_t>> orders{{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {3, 0, 2, 4, 1}};
  for (const auto& order : orders) {
    const Points points(at, order);
    EXPECT_EQ(points.Nearest({0, 0, 0}), 1);
    EXPECT_EQ(points.grid.Nearest({0, 0, 0}, kInf, [](std::uint32_t slot, float) { return slot != 1; }), 2);
  }
}

TEST(ProximityGrid, TheReachIncludesItsOwnDistanceAndNothingBeyond) {
  const Points points({{-20.0f, 0, -20.0f}, {3.0f, 0, 4.0f}, {20.0f, 0, 20.0f}});
  EXPECT_EQ(points.Nearest({0, 0, 0}, 5.0f), 1);
  // The largest float below 5 already shuts out the point at exactly 5, so the limit has no
  // tolerance.
  EXPECT_EQ(points.Nearest({0, 0, 0}, std::nextafter(5.0f, 0.0f)), -1);
  EXPECT_EQ(points.Nearest({0, 0, 0}, -1.0f), -1);
  EXPECT_EQ(points.Nearest({0, 0, 0}, std::numeric_limits<float>::quiet_NaN()), 1);  // no limit
}

TEST(ProximityGrid, PointsOnEitherSideOfACellEdgeAreBothSeen) {
  // Cells about 1 m wide over [0, 10]; the query sits just left of an edge, the winner just right.
  std::vector<glm::vec3> at;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) at.push_back({static_cast<float>(i), 0.0f, static_cast<float>(j)});
  // The lattice fills slots 0 to 120, so this point is slot 121. Floats near 5 are about 4.8e-7
  // apart, so the offset of 1e-6 survives rounding and the two positions stay on opposite sides of
  // 5.
  at.push_back({5.0f + 1e-6f, 0.0f, 5.5f});
  const Points points(at);
  const glm::vec3 from{5.0f - 1e-6f, 0.0f, 5.5f};
  EXPECT_EQ(points.Nearest(from), static_cast<int>(at.size()) - 1);
  EXPECT_EQ(points.Nearest(from), Scan(at, from, kInf, [](std::uint32_t, float) { return true; }));
}

TEST(ProximityGrid, EmptyOrNotFiniteAnswersNone) {
  ProximityGrid empty;
  empty.Build();
  EXPECT_EQ(empty.Nearest({0, 0, 0}, kInf, [](std::uint32_t, float) { return true; }), -1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Squaring 1e30 gives 1e60, above the float maximum of about 3.4e38, so the third point's
  // distance comes out infinite.
  const Points odd({{nan, 0, 0}, {kInf, 0, 0}, {0, 0, 1e30f}});
  EXPECT_EQ(odd.Nearest({0, 0, 0}), -1);  // NaN, infinite or overflowing distances never win
  const Points one({{1.0f, 0, 1.0f}});
  EXPECT_EQ(one.Nearest({nan, 0, 0}), -1);
  EXPECT_EQ(one.Nearest({0, kInf, 0}), -1);
}

TEST(ProximityGrid, ALoneFarPointNeitherHidesTheNearOnesNorIsMissed) {
  // The far point is slot 0, while the other 40 take slots 1 to 40 within x 0 to 6 and z 0 to 5.
  std::vector<glm::vec3> at{{1e6f, 0, 1e6f}};
  for (int i = 0; i < 40; ++i) at.push_back({static_cast<float>(i % 7), 0.0f, static_cast<float>(i / 7)});
  const Points points(at);
  EXPECT_EQ(points.Nearest({2.2f, 0, 3.1f}), Scan(at, {2.2f, 0, 3.1f}, kInf, [](std::uint32_t, float) { return true; }));
  EXPECT_EQ(points.Nearest({9e5f, 0, 9e5f}), 0);
  // Just the far slot is accepted, so the search has to go on past the 40 near points.
  EXPECT_EQ(points.grid.Nearest({0, 0, 0}, kInf, [](std::uint32_t slot, float) { return slot == 0; }), 0);
}

}  // namespace
}  // namespace game

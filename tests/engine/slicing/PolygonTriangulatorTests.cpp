/*
 * Triangulates outlines with and without holes and checks that the triangles exactly make up the
 * expected area. Small builders produce the rings and matching formulas give the areas, so each
 * table row states its result independently of the triangulator. The single parameterised test
 * reads the returned indices against the outer ring followed by the holes in order, which is the
 * numbering callers have to use too.
 */
#include "engine/slicing/PolygonTriangulator.h"

#include <cmath>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::PolygonTriangulator;
using Ring = std::vector<glm::dvec2>;

// area is what remains after the holes are taken out. usesEveryPoint is off only for input that
// encloses nothing.
struct PolygonCase {
  std::string name;
  Ring outer;
  std::vector<Ring> holes;
  double area;
  bool usesEveryPoint;  // no point may be skipped, collinear ones included
};

// Same points in the opposite order, which flips the winding and the sign of the area.
Ring Reversed(Ring r) { return {r.rbegin(), r.rend()}; }

Ring Square(double lo, double hi) { return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}; }

// Counter-clockwise corners on the circle itself, so the polygon is slightly smaller than the true
// disc.
Ring Circle(double cx, double cy, double r, int n) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// A comb: teeth pointing up from a base, many reflex corners.
Ring Comb(int teeth) {
  // Teeth and gaps are both 1 wide; teeth reach y = 3 and gaps stop at y = 1. The ring runs along
  // the base, then back from right to left. The leftmost tooth has no gap after it, so t = 0 adds
  // only its top. Comb(6) thus covers 6 * 3 + 5 * 1 = 23.
  Ring ring{{0, 0}, {2.0 * teeth - 1, 0}};
  for (int t = teeth - 1; t >= 0; --t) {
    const double x = 2.0 * t;
    ring.push_back({x + 1, 3});
    ring.push_back({x, 3});
    if (t > 0) {
      ring.push_back({x, 1});
      ring.push_back({x - 1, 1});
    }
  }
  return ring;
}

// Sum of n equal triangles from the centre, each 0.5 * r * r * sin(2π / n). For 64 sides and r = 1
// that is about 3.1365, not π.
double CircleArea(double r, int n) { return 0.5 * n * r * r * std::sin(2.0 * std::numbers::pi / n); }

void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

class PolygonTriangulatorCase : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonTriangulatorCase, TilesTheRegionWithCounterClockwiseTriangles) {
  const PolygonCase& c = GetParam();
  const std::vector<std::uint32_t> tris = PolygonTriangulator::Triangulate(c.outer, c.holes);
  std::vector<glm::dvec2> all = c.outer;
  for (const Ring& h : c.holes) all.insert(all.end(), h.begin(), h.end());

  ASSERT_EQ(tris.size() % 3, 0u);
  double area = 0.0;
  std::set<std::uint32_t> used;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    // Must stop the test before the index is used to read a point below.
    for (int k = 0; k < 3; ++k) ASSERT_LT(tris[t + static_cast<std::size_t>(k)], all.size());
    const glm::dvec2 a = all[tris[t]];
    const glm::dvec2 b = all[tris[t + 1]];
    const glm::dvec2 d = all[tris[t + 2]];
    // Cross product of two edges, twice the signed area. Flat triangles are allowed, since points
    // along a straight side may need them; only clockwise ones fail.
    const double twice = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
    EXPECT_GE(twice, -1e-12) << "triangle " << t / 3 << " is clockwise";
    area += twice * 0.5;
    used.insert(tris.begin() + static_cast<std::ptrdiff_t>(t), tris.begin() + static_cast<std::ptrdiff_t>(t) + 3);
  }
  EXPECT_NEAR(area, c.area, 1e-9);
  if (c.usesEveryPoint) {
    // Counts indices, not positions, so the bowtie's doubled point (1, 1) has to appear under both
    // of its numbers.
    EXPECT_EQ(used.size(), all.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, PolygonTriangulatorCase,
    ::testing::Values(
        PolygonCase{"Triangle", {{0, 0}, {1, 0}, {0, 1}}, {}, 0.5, true},
        PolygonCase{"Square", Square(0, 2), {}, 4, true},
        PolygonCase{"ClockwiseSquare", Reversed(Square(0, 2)), {}, 4, true},
        PolygonCase{"SquareWithPointsAlongItsSides",
                    {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {}, 4, true},
        PolygonCase{"LShape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, 3, true},
        PolygonCase{"Comb", Comb(6), {}, 6 * 3 + 5 * 1, true},
        PolygonCase{"ManySidedCircle", Circle(0, 0, 1, 64), {}, CircleArea(1, 64), true},
        PolygonCase{"SquareWithHole", Square(-2, 2), {Square(-1, 1)}, 12, true},
        PolygonCase{"SquareWithHoleEitherWinding", Square(-2, 2), {Reversed(Square(-1, 1))}, 12, true},
        PolygonCase{"TwoHoles", Square(0, 10), {Square(1, 4), Circle(7, 7, 2, 12)}, 100 - 9 - CircleArea(2, 12),
                    true},
        PolygonCase{"HoleInAConcaveOutline",
                    {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}},
                    {Square(0.5, 1.5)}, 28 - 1, true},
        // An outline pinched to one point, as where two parts touch at a corner.
        PolygonCase{"Bowtie", {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, {}, 2, true},
        PolygonCase{"AllOnALine", {{0, 0}, {1, 0}, {2, 0}}, {}, 0, false},
        PolygonCase{"TwoPoints", {{0, 0}, {1, 0}}, {}, 0, false}),
    [](const auto& param) { return param.param.name; });

TEST(PolygonTriangulator, SignedAreaFollowsWinding) {
  EXPECT_DOUBLE_EQ(PolygonTriangulator::SignedArea(Square(0, 3)), 9.0);
  EXPECT_DOUBLE_EQ(PolygonTriangulator::SignedArea(Reversed(Square(0, 3))), -9.0);
}

}  // namespace

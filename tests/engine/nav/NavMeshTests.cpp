/*
 * Checks how walkable ground is baked from triangles, obstacles and carved areas, and how the
 * resulting mesh answers position, movement, ray and path queries. The bake tests build a
 * NavMeshBuildInput, bake a local NavMesh and probe points on either side of the expected edges.
 * The query tests mostly run against navtest's Arena() instead, whose wall and water strip supply
 * the expected coordinates. Many tests are tables of named cases, with SCOPED_TRACE putting the
 * case name into a failure message. Expected edges lie one agent radius outside the real geometry,
 * which is why the wall's end is met at x = 3.5.
 */
#include "engine/nav/NavMesh.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/nav/NavTestArena.h"

namespace engine {
namespace {

using navtest::Arena;
using navtest::ArenaInput;

constexpr float kNear = 0.15f;  // metres; cell size is 0.25, so edges land within about half a cell

// Each three consecutive points form one triangle, whose area is half the length of the cross
// product of two edges. Taking the length makes winding irrelevant, and an empty list gives 0.
float SurfaceArea(const NavMesh& mesh) {
  const std::vector<glm::vec3> tris = mesh.SurfaceTriangles();
  float area = 0.0f;
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
    area += 0.5f * glm::length(glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]));
  return area;
}

// The tolerance applies per axis, not to the distance: with 0.15 a point may be about 0.26 m away
// along the diagonal and still pass. EXPECT rather than ASSERT lets one failure report all three
// axes.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Silences the warnings failed bakes log on purpose.
class QuietLog {
 public:
  // Muting is tied to scope, so an ASSERT that leaves the test early still turns the console back
  // on.
  QuietLog() { Log::SetConsoleEnabled(false); }
  ~QuietLog() { Log::SetConsoleEnabled(true); }
};

// Generation 0 belongs to a mesh that has not been baked. The expected area is 1521 - 21 - 156 =
// 1344 square metres, and the 15 allowed either way absorbs the rounding of edges to cells.
TEST(NavMeshBake, ArenaBakesWithTimeRecordedAndErodedArea) {
  NavMesh mesh;
  EXPECT_FALSE(mesh.IsBaked());
  EXPECT_EQ(mesh.generation(), 0u);
  ASSERT_TRUE(mesh.Bake(ArenaInput()));
  EXPECT_TRUE(mesh.IsBaked());
  EXPECT_GT(mesh.bakeMilliseconds(), 0.0f);
  EXPECT_GT(mesh.polygonCount(), 0);
  EXPECT_NE(mesh.generation(), 0u);
  // 39 x 39 eroded ground, less the wall grown by the radius (7 x 3) and the water strip (39 x 4).
  EXPECT_NEAR(SurfaceArea(mesh), 39.0f * 39.0f - 7.0f * 3.0f - 39.0f * 4.0f, 15.0f);
  ExpectNear(mesh.boundsMin(), {-19.5f, 0.0f, -19.5f}, kNear);
  EXPECT_NEAR(mesh.boundsMax().x, 19.5f, kNear);
  EXPECT_NEAR(mesh.boundsMax().z, 19.5f, kNear);
}

// Two meshes baked once each must already differ, so a counter kept per mesh would fail here.
// Baking the same input again must also change the number, which lets a holder of an old
// generation notice the rebake.
TEST(NavMeshBake, EachSuccessfulBakeGetsANewGeneration) {
  NavMesh a;
  NavMesh b;
  ASSERT_TRUE(a.Bake(ArenaInput()));
  ASSERT_TRUE(b.Bake(ArenaInput()));
  const std::uint64_t first = a.generation();
  EXPECT_NE(first, b.generation());
  ASSERT_TRUE(a.Bake(ArenaInput()));
  EXPECT_NE(a.generation(), first);
}

struct BadBake {
  std::string name;
  NavMeshBuildInput input;
  NavBakeSettings settings;
};

// Builds a 10 x 10 m plane that climbs along x only, reaching 10 * tan(degrees) at x = 10: about
// 3.64 m for 20 degrees and 17.3 m for 60. Both triangles are wound so that their normals point
// up.
NavMeshBuildInput Steep(float degrees) {
  NavMeshBuildInput input;
  const float rise = 10.0f * std::tan(glm::radians(degrees));
  input.AddTriangle({0, 0, 0}, {0, 0, 10}, {10, rise, 10});
  input.AddTriangle({0, 0, 0}, {10, rise, 10}, {10, rise, 0});
  return input;
}

// Every case must fail without touching the mesh baked beforehand. Most cases spoil one thing in
// an otherwise good arena input, so a failure points at a single check.
TEST(NavMeshBake, RejectsInputThatLeavesNothingToWalkOnAndKeepsTheOldMesh) {
  QuietLog quiet;
  std::vector<BadBake> cases;
  cases.push_back({"empty", {}, {}});
  {
    NavMeshBuildInput input = ArenaInput();
    // The count stays a multiple of three, so only the range of the index is wrong.
    input.indices.back() = 1000;
    cases.push_back({"index past the vertices", input, {}});
  }
  {
    NavMeshBuildInput input = ArenaInput();
    input.indices.pop_back();
    cases.push_back({"index count not a multiple of three", input, {}});
  }
  {
    NavMeshBuildInput input = ArenaInput();
    input.vertices[0].x = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"vertex not finite", input, {}});
  }
  {
    NavMeshBuildInput input = ArenaInput();
    input.AddObstacle({0, 0, 0}, {1, 1, 1}, std::numeric_limits<float>::infinity());
    cases.push_back({"obstacle yaw not finite", input, {}});
  }
  {
    NavMeshBuildInput input = ArenaInput();
    input.AddCarvePolygon({{0, 0}, {1, 0}, {0, std::numeric_limits<float>::quiet_NaN()}});
    cases.push_back({"carved polygon not finite", input, {}});
  }
  {
    NavMeshBuildInput input = ArenaInput();
    // The extents are half sizes, so the box reaches 30 m each way and covers the arena's whole
    // ground.
    input.AddCarveBox({0, 0, 0}, {30, 1, 30});
    cases.push_back({"everything carved", input, {}});
  }
  cases.push_back({"only ground steeper than the max slope", Steep(60.0f), {}});
  {
    NavBakeSettings settings;
    settings.cellSize = 0.0f;
    cases.push_back({"zero cell size", ArenaInput(), settings});
  }
  {
    NavBakeSettings settings;
    settings.agentMaxSlope = 90.0f;
    cases.push_back({"max slope of 90 degrees", ArenaInput(), settings});
  }

  // A good bake has to come first, since the loop compares against its generation after each
  // rejected one.
  NavMesh mesh;
  ASSERT_TRUE(mesh.Bake(ArenaInput()));
  const std::uint64_t generation = mesh.generation();
  for (const BadBake& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(mesh.Bake(c.input, c.settings));
    EXPECT_TRUE(mesh.IsBaked());
    EXPECT_EQ(mesh.generation(), generation);
    // Asks a real query as well, because the flag and generation alone would not show that the old
    // surface still answers.
    EXPECT_TRUE(mesh.IsOnMesh({5, 0, -5}, 0.05f));
  }
}

// The ground at x = 5 is 5 * tan(20 degrees), about 1.82 m up. A mesh left flat at y = 0 would be
// out of the 0.5 m reach.
TEST(NavMeshBake, GentleSlopeIsWalkableAndFollowsTheGround) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.Bake(Steep(20.0f)));
  const float groundY = 5.0f * std::tan(glm::radians(20.0f));
  const auto p = mesh.SamplePosition({5, groundY, 5}, 0.5f);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->y, groundY, 0.1f);
}

struct OnMeshCase {
  std::string name;
  glm::vec3 point;
  bool onMesh;
};

// The 0.05 m tolerance is kept small so that a point just outside an edge is not accepted because
// of mesh close by: x = 3.3 is 0.2 m from the edge at 3.5 and must fail.
void ExpectOnMesh(const NavMesh& mesh, const std::vector<OnMeshCase>& cases) {
  for (const OnMeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mesh.IsOnMesh(c.point, 0.05f), c.onMesh);
  }
}

// Both partition methods must give the same answers. The points near edges sit 0.2 to 0.3 m from
// them, more than the rounding kNear allows for, so cell snapping should not flip a result.
TEST(NavMeshBake, ObstaclesWaterAndEdgesAreCutOutAndErodedByTheRadius) {
  for (const NavPartition partition : {NavPartition::Watershed, NavPartition::Monotone}) {
    SCOPED_TRACE(partition == NavPartition::Watershed ? "watershed" : "monotone");
    NavBakeSettings settings;
    settings.partition = partition;
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(ArenaInput(), settings));
    ExpectOnMesh(mesh, {
                            {"open ground", {5, 0, -5}, true},
                            {"inside the wall", {0, 0, 0}, false},
                            {"beside the wall closer than the radius", {3.3f, 0, 0}, false},
                            {"beside the wall beyond the radius", {3.8f, 0, 0}, true},
                            {"in the water", {0, 0, 12}, false},
                            {"on the near bank closer than the radius", {0, 0, 10.2f}, false},
                            {"on the near bank beyond the radius", {0, 0, 9.7f}, true},
                            {"on the far bank", {0, 0, 17}, true},
                            {"at the outer edge closer than the radius", {19.8f, 0, 0}, false},
                            {"three metres above the ground", {5, 3, -5}, false},
                        });
  }
}

// Spans -10 to 10 on x and z, so the walkable part ends near 9.5 after erosion.
NavMeshBuildInput OpenGround() {
  NavMeshBuildInput input;
  input.AddRectangle({0, 0, 0}, {20, 20});
  return input;
}

// Yaw is in radians about +y. At 45 degrees {2, 0, 0} becomes about {1.41, 0, -1.41}, which fixes
// the sign the obstacle's yaw must follow.
glm::vec3 Turned(glm::vec3 local, float yaw) {
  return glm::vec3(glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0)) * glm::vec4(local, 1.0f));
}

// Grown by the radius, the box is blocked up to 1 m either side of its long axis. The point {2, 0,
// 0} lies 1.41 m from the turned axis, so it is walkable only if the yaw was applied. A turn the
// wrong way would block the point off the box's side.
TEST(NavMeshBake, ObstacleYawTurnsItsFootprintLikeGlmRotate) {
  const float yaw = glm::quarter_pi<float>();
  NavMeshBuildInput input = OpenGround();
  input.AddObstacle({0, 1, 0}, {3, 1, 0.5f}, yaw);
  NavMesh mesh;
  ASSERT_TRUE(mesh.Bake(input));
  ExpectOnMesh(mesh, {
                         {"along the box's own x", Turned({2, 0, 0}, yaw), false},
                         {"along the box's own -x", Turned({-2, 0, 0}, yaw), false},
                         {"off the box's side", Turned({0, 0, 2}, yaw), true},
                         {"where the unturned box would be", {2, 0, 0}, true},
                     });
}

// The gap under the box decides the result, so the cases bracket the agent height with bottoms at
// 1.5 and 2.5 m.
TEST(NavMeshBake, ObstaclesBlockOnlyGroundTheyLeaveTooLittleHeadroomAbove) {
  struct Case {
    std::string name;
    float bottom;
    bool groundBelowWalkable;
  };
  const std::vector<Case> cases = {
      {"standing on the ground", 0.0f, false},
      {"sunk into the ground", -0.5f, false},
      {"floating lower than the agent height", 1.5f, false},
      {"floating above the agent height", 2.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshBuildInput input = OpenGround();
    // The box is 1 m tall and placed by its centre, hence the half metre added to the bottom: 1.5
    // gives a centre at 2 and a box from 1.5 to 2.5.
    input.AddObstacle({0, c.bottom + 0.5f, 0}, {2, 0.5f, 2});
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(input));
    EXPECT_EQ(mesh.IsOnMesh({0, 0, 0}, 0.05f), c.groundBelowWalkable);
    // A control point well clear of the box, whose blocked area ends about 2.5 m from the centre,
    // shows that the rest of the ground survived.
    EXPECT_TRUE(mesh.IsOnMesh({6, 0, 0}, 0.05f));
  }
}

TEST(NavMeshBake, CarvedPolygonsMayBeConcaveAndOnlyCutBetweenTheirHeights) {
  NavMeshBuildInput input = OpenGround();
  // An L: the notch at (+x, +z) stays walkable.
  input.AddCarvePolygon({{-6, -6}, {6, -6}, {6, -2}, {-2, -2}, {-2, 6}, {-6, 6}});
  // Above the ground: leaves it alone.
  input.AddCarvePolygon({{6, 6}, {9, 6}, {9, 9}, {6, 9}}, 3.0f, 4.0f);
  // Covers y from 4.5 to 5.5, so the ground at 0 is outside its height range.
  input.AddCarveBox({-8, 5, 8}, {1.5f, 0.5f, 1.5f});
  // Far outside the ground: marks nothing and must not upset the bake.
  input.AddCarvePolygon({{1e30f, 1e30f}, {2e30f, 1e30f}, {2e30f, 2e30f}});
  NavMesh mesh;
  ASSERT_TRUE(mesh.Bake(input));
  ExpectOnMesh(mesh, {
                         {"in the L's lower arm", {4, 0, -4}, false},
                         {"in the L's left arm", {-4, 0, 4}, false},
                         {"in the L's notch", {3, 0, 3}, true},
                         {"under a polygon carved higher up", {7.5f, 0, 7.5f}, true},
                         {"under a box carved higher up", {-8, 0, 8}, true},
                     });
}

// Scale acts before translation, so the 2 m quad becomes 10 m wide and spans x 45 to 55 at y = 2.
// The second check makes sure no untransformed copy was baked at the origin.
TEST(NavMeshBake, AddMeshAppliesTheTransform) {
  Mesh quad;
  quad.positions = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  NavMeshBuildInput input;
  input.AddMesh(quad, glm::scale(glm::translate(glm::mat4(1.0f), {50, 2, 0}), {5, 1, 5}));
  NavMesh mesh;
  ASSERT_TRUE(mesh.Bake(input));
  EXPECT_TRUE(mesh.IsOnMesh({52, 2, 2}, 0.05f));
  EXPECT_FALSE(mesh.IsOnMesh({0, 0, 0}, 1.0f));
}

// An empty expected value means that no point may be found within maxDistance.
struct SampleCase {
  std::string name;
  glm::vec3 source;
  float maxDistance;
  std::optional<glm::vec3> expected;
};

// From z = -0.2 inside the wall the nearer side at -1.5 is 1.3 m off, so a reach of 1 fails and 2
// succeeds. In the water, z = 11.5 is 1.5 m from the near bank and about 2.5 m from the far one.
// Infinite reach is valid, while a negative reach or a NaN source finds nothing.
TEST(NavMeshQuery, SamplePositionFindsTheNearestPointWithinTheTrueDistance) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<SampleCase> cases = {
      {"on the ground", {5, 0, -5}, 0.5f, glm::vec3{5, 0, -5}},
      {"a metre up, reach short", {5, 1, -5}, 0.8f, std::nullopt},
      {"a metre up, reach enough", {5, 1, -5}, 1.2f, glm::vec3{5, 0, -5}},
      // The edge is 1 m across and 1 m down: inside a 1.2 m box but 1.41 m away.
      {"diagonal past the edge, reach short", {20.5f, 1, 0}, 1.2f, std::nullopt},
      {"diagonal past the edge, reach enough", {20.5f, 1, 0}, 1.6f, glm::vec3{19.5f, 0, 0}},
      {"inside the wall, reach short", {0, 0, -0.2f}, 1.0f, std::nullopt},
      {"inside the wall, reach enough", {0, 0, -0.2f}, 2.0f, glm::vec3{0, 0, -1.5f}},
      {"in the water picks the nearer bank", {5, 0, 11.5f}, 5.0f, glm::vec3{5, 0, 10}},
      {"far away with infinite reach", {100, 0, 100}, inf, glm::vec3{19.5f, 0, 19.5f}},
      {"negative reach", {5, 0, -5}, -1.0f, std::nullopt},
      {"not a number", {nan, 0, 0}, 5.0f, std::nullopt},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = Arena().SamplePosition(c.source, c.maxDistance);
    // Must be an ASSERT: the lines below dereference both optionals.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      ExpectNear(*found, *c.expected, kNear);
      EXPECT_LE(glm::distance(*found, c.source), c.maxDistance);
    }
  }
}

TEST(NavMeshQuery, UnbakedMeshAnswersNothing) {
  const NavMesh mesh;
  EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, 100.0f).has_value());
  EXPECT_FALSE(mesh.IsOnMesh({0, 0, 0}, 100.0f));
  EXPECT_FALSE(mesh.MoveAlongSurface({0, 0, 0}, {1, 0, 0}).has_value());
  EXPECT_EQ(mesh.CalculatePath({0, 0, 0}, {1, 0, 0}).status, NavPathStatus::Invalid);
  EXPECT_TRUE(mesh.SurfaceTriangles().empty());
  EXPECT_EQ(mesh.detourMesh(), nullptr);
}

// An empty expected value means the start itself is too far from the mesh for a move to begin.
struct MoveCase {
  std::string name;
  glm::vec3 from;
  glm::vec3 to;
  std::optional<glm::vec3> expected;
};

// Sliding keeps the part of the move that runs along the edge: heading for {3, 0, 0.5} stops x at
// 3.5 but still reaches z = 0.5. For the target deep in the wall, the long side is 1.3 m away and
// the end 3 m, so the move finishes on the long side.
TEST(NavMeshQuery, MoveAlongSurfaceStopsAtEdgesAndSlidesAlongThem) {
  const std::vector<MoveCase> cases = {
      {"open ground", {5, 0, -5}, {6, 0, -5}, glm::vec3{6, 0, -5}},
      {"target height is ignored", {5, 0, -5}, {6, 4, -5}, glm::vec3{6, 0, -5}},
      {"into the wall", {5, 0, 0}, {3, 0, 0}, glm::vec3{3.5f, 0, 0}},
      {"slanting into the wall slides", {5, 0, 0}, {3, 0, 0.5f}, glm::vec3{3.5f, 0, 0.5f}},
      // The reachable point nearest a target deep in the wall is on its long side, not straight ahead.
      {"far into the wall", {5, 0, 0}, {0.5f, 0, 0.2f}, glm::vec3{0.5f, 0, 1.5f}},
      {"off the outer edge", {18, 0, -5}, {25, 0, -5}, glm::vec3{19.5f, 0, -5}},
      {"into the water", {5, 0, 8}, {5, 0, 12}, glm::vec3{5, 0, 10}},
      {"from far off the mesh", {0, 10, 0}, {1, 10, 0}, std::nullopt},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moved = Arena().MoveAlongSurface(c.from, c.to);
    ASSERT_EQ(moved.has_value(), c.expected.has_value());
    if (moved) ExpectNear(*moved, *c.expected, kNear);
  }
}

// An empty result means the line is clear, and a hit carries the edge point, a normal facing back
// towards the start and the distance travelled, here 8 - 3.5 = 4.5.
TEST(NavMeshQuery, RaycastReportsTheFirstEdgeInTheWay) {
  const auto blocked = Arena().Raycast({8, 0, 0}, {-8, 0, 0});
  ASSERT_TRUE(blocked.has_value());
  ExpectNear(blocked->position, {3.5f, 0, 0}, kNear);
  ExpectNear(blocked->normal, {1, 0, 0}, 0.01f);
  EXPECT_NEAR(blocked->distance, 4.5f, kNear);

  EXPECT_FALSE(Arena().Raycast({8, 0, -5}, {-8, 0, -5}).has_value());

  // A start inside the wall counts as blocked at once, giving a hit at distance 0 on the start
  // point instead of an empty result that would read as clear.
  const auto offMesh = Arena().Raycast({0, 0, 0}, {8, 0, 0});
  ASSERT_TRUE(offMesh.has_value());
  EXPECT_EQ(offMesh->distance, 0.0f);
  EXPECT_EQ(offMesh->position, glm::vec3(0, 0, 0));
}

// The expected length is 2 * 4.95 + 3, about 12.9 m, whichever end of the wall is taken.
TEST(NavMeshQuery, CalculatePathGoesAroundTheWall) {
  const glm::vec3 from{0, 0, -5};
  const glm::vec3 to{0, 0, 5};
  const NavPath path = Arena().CalculatePath(from, to);
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  ExpectNear(path.corners.front(), from, kNear);
  ExpectNear(path.corners.back(), to, kNear);
  // Around a wall corner (3.5, 1.5): two 3.5 x 3.5 diagonals and the 3 m side.
  EXPECT_NEAR(path.Length(), 2.0f * std::sqrt(2.0f * 3.5f * 3.5f) + 3.0f, 0.5f);
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    // Samples along each segment, because corners that are clear of the wall do not prove that the
    // line between them is.
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
      const glm::vec3 p = glm::mix(path.corners[i - 1], path.corners[i], t);
      // The radius, less a little for the voxel outline's rounding.
      EXPECT_GT(navtest::WallClearance(p), 0.4f) << p.x << ", " << p.z;
    }
  }
}

// An unreachable goal that lies on the mesh still yields a usable path, ending at the reachable
// point closest to it. A goal too far from any mesh yields Invalid and no corners, so callers must
// check the status before using the last corner.
TEST(NavMeshQuery, CalculatePathAcrossTheWaterIsPartialAndEndsAtTheBank) {
  const NavPath across = Arena().CalculatePath({0, 0, 5}, {0, 0, 17});
  EXPECT_EQ(across.status, NavPathStatus::Partial);
  ASSERT_FALSE(across.corners.empty());
  ExpectNear(across.corners.back(), {0, 0, 10}, kNear);

  const NavPath nowhere = Arena().CalculatePath({0, 0, 5}, {100, 0, 100});
  EXPECT_EQ(nowhere.status, NavPathStatus::Invalid);
  EXPECT_TRUE(nowhere.corners.empty());
}

}  // namespace
}  // namespace engine

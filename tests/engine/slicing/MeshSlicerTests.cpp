/*
 * Cuts small generated meshes with planes and checks the two pieces that come back. Three
 * table-driven suites share the work: one compares cuts with volumes and cap areas worked out by
 * hand, one expects no result at all, and one throws many seeded planes at each mesh and checks
 * only what must hold for whatever was cut. Single tests then cover colours, normals, damaged
 * input and repeated cuts. Caps are recognised by colour throughout: Slice is given kCapColor, and
 * vertices carrying it are taken as cap vertices, so no test mesh may use that colour itself.
 */
#include "engine/slicing/MeshSlicer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/slicing/SliceTestMeshes.h"

namespace {

using engine::Mesh;
using engine::MeshSlicer;
using engine::Plane;
using engine::SliceResult;
using namespace slicetest;

// Absolute tolerance for volumes and areas. The sweep multiplies it by the mesh's volume where it
// compares volume sums, so a mesh of volume 24 may be off by 0.0024 there.
constexpr double kTol = 1e-4;

// One row of the cut table. The mesh comes from a function rather than being stored, so it is
// built when the test runs. The rows fill the fields by position, and the last three are plain
// doubles that the compiler can't tell apart if they are swapped.
struct CutCase {
  std::string name;
  std::function<Mesh()> make;
  Plane plane;
  double volume;       // of the whole mesh
  double upperVolume;  // of the piece the normal points into
  double capArea;      // of each piece's cap
};

// Checks every cut should pass: both pieces closed, volumes adding up, caps the size of the
// cross-section and facing out of their piece, points on their own side.
void ExpectCleanCut(const CutCase& c) {
  // The mesh is checked before it is cut, so a wrong helper or a wrong volume in the table stops
  // the test here and isn't mistaken for a slicing error.
  const Mesh mesh = c.make();
  ASSERT_TRUE(IsClosed(mesh)) << "the test mesh itself is open";
  ASSERT_NEAR(Volume(mesh), c.volume, kTol);

  // The assertions on the result must come first, as everything below dereferences it. ASSERT
  // leaves only this function, not the test that called it.
  const std::optional<SliceResult> cut = MeshSlicer::Slice(mesh, c.plane, kCapColor);
  ASSERT_TRUE(cut.has_value());
  ASSERT_TRUE(cut->Valid());
  EXPECT_TRUE(IsClosed(cut->upper));
  EXPECT_TRUE(IsClosed(cut->lower));
  // Checking the upper volume as well as the sum matters: pieces handed back the wrong way round
  // would still add up to the whole.
  EXPECT_NEAR(Volume(cut->upper), c.upperVolume, kTol);
  EXPECT_NEAR(Volume(cut->upper) + Volume(cut->lower), c.volume, kTol);
  EXPECT_NEAR(AreaWithColor(cut->upper, kCapColor), c.capArea, kTol);
  EXPECT_NEAR(AreaWithColor(cut->lower, kCapColor), c.capArea, kTol);
  EXPECT_TRUE(OnSide(cut->upper, c.plane, +1));
  EXPECT_TRUE(OnSide(cut->lower, c.plane, -1));
  EXPECT_TRUE(WindingMatchesNormals(cut->upper));
  EXPECT_TRUE(WindingMatchesNormals(cut->lower));

  // The upper piece lies on the side the normal points to, so its cap faces back along -n and the
  // lower one's along +n. The table's normals may have any length, such as (0.3, 1, 0.2), hence
  // the normalize.
  const glm::vec3 n = glm::normalize(c.plane.normal);
  for (const auto& [piece, outward] : {std::pair{&cut->upper, -n}, std::pair{&cut->lower, n}}) {
    for (std::size_t i = 0; i < piece->positions.size(); ++i) {
      if (piece->colors[i] != kCapColor) continue;
      EXPECT_NEAR(glm::length(piece->normals[i] - outward), 0.0f, 1e-5f) << "cap normal at vertex " << i;
    }
  }
}

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping its bytes. It has to stay in the same namespace as the type.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the fixture; a suite name of its own lets the table below be bound to this test
// alone.
class MeshSlicerCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(MeshSlicerCut, GivesTwoClosedPiecesWithMatchingCaps) { ExpectCleanCut(GetParam()); }

Plane Through(glm::vec3 point, glm::vec3 normal) { return Plane::FromPointNormal(point, normal); }

const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);
const double kCylSection = CylinderSectionArea(1.0f, 16);
const double kFigureVolume = BlockFigureVolume();
// Volume of both shins below the knee cut: two legs 0.2 by 0.2 across and 0.45 high, 0.036 in all.
const double kShinVolume = 2 * 0.2 * 0.45 * 0.2;
const Mesh kUnitBox = Box(glm::vec3(-1.0f), glm::vec3(1.0f));
// Hands out a copy, so the shared box stays unchanged whatever a test does with its mesh.
Mesh UnitBox() { return kUnitBox; }

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshSlicerCut,
    ::testing::Values(
        CutCase{"BoxThroughMiddle", UnitBox, Through({0, 0, 0}, {0, 1, 0}), 8, 4, 4},
        CutCase{"BoxOffCentreTilted", UnitBox, Through({0.2f, 0.1f, 0}, {0.3f, 1, 0.2f}), 8, 3.36,
                4 * std::sqrt(1.13)},
        // Contains two opposite vertical edges and runs along a face diagonal or across it.
        CutCase{"BoxAlongOppositeEdges", UnitBox, Through({0, 0, 0}, {1, 0, -1}), 8, 4, 4 * kSqrt2},
        CutCase{"BoxThroughThreeCorners", UnitBox, Through({1, 1, -1}, {1, 1, 1}), 8, 4.0 / 3.0, 2 * kSqrt3},
        CutCase{"BoxWithSharedCorners", [] { return SharedCornerBox(glm::vec3(-1), glm::vec3(1)); },
                Through({0, 0.25f, 0}, {0, 1, 0}), 8, 3, 4},
        CutCase{"BoxAlongItsVertexRing", [] { return BandedBox(glm::vec3(-1), glm::vec3(1), 2); },
                Through({0, 0, 0}, {0, 1, 0}), 8, 4, 4},
        CutCase{"BoxAlongItsVertexRingFacingDown", [] { return BandedBox(glm::vec3(-1), glm::vec3(1), 4); },
                Through({0, 0.5f, 0}, {0, -1, 0}), 8, 6, 4},
        CutCase{"CylinderAcross", [] { return Cylinder(1, -1, 1, 16); }, Through({0, 0.3f, 0}, {0, 1, 0}),
                2 * kCylSection, 0.7 * kCylSection, kCylSection},
        CutCase{"CylinderTilted", [] { return Cylinder(1, -1, 1, 16); }, Through({0, 0, 0}, {0.3f, 1, 0}),
                2 * kCylSection, kCylSection, kCylSection * std::sqrt(1.09)},
        CutCase{"TwoSeparateBoxes",
                [] {
                  return Concatenate({Box({-2, -1, -1}, {-1, 1, 1}), Box({1, -1, -1}, {2, 1, 1})});
                },
                Through({0, 0, 0}, {0, 1, 0}), 8, 4, 4},
        // Outlines meeting at one corner, as legs pressed together.
        CutCase{"BoxesTouchingAlongAnEdge",
                [] { return Concatenate({Box({-1, -1, -1}, {0, 1, 0}), Box({0, -1, 0}, {1, 1, 1})}); },
                Through({0, 0.2f, 0}, {0, 1, 0}), 4, 1.6, 2},
        CutCase{"BoxesSharingAFace",
                [] { return Concatenate({Box({-1, -1, -1}, {0, 1, 1}), Box({0, -1, -1}, {1, 1, 1})}); },
                Through({0, 0, 0}, {0.2f, 1, 0}), 8, 4, 4 * std::sqrt(1.04)},
        CutCase{"RingAcrossItsHole", SquareRing, Through({0, 0, 0}, {0, 0, 1}), 24, 12, 12},
        CutCase{"RingThroughBothSides", SquareRing, Through({0.5f, 0, 0}, {1, 0, 0}), 24, 10, 4},
        CutCase{"LPrismAcrossItsOutline", LPrism, Through({0, 0, 0.5f}, {0, 0, 1}), 3, 1.5, 3},
        CutCase{"LPrismThroughFoot", LPrism, Through({0, 0.5f, 0}, {0, 1, 0}), 3, 2, 2},
        // The foot's top face lies in the plane and stays on the lower piece.
        CutCase{"LPrismAlongStep", LPrism, Through({0, 1, 0}, {0, 1, 0}), 3, 1, 1},
        // Runs through the inner corner and two outer ones; the upper piece is two wedges.
        CutCase{"LPrismThroughInnerCorner", LPrism, Through({1, 1, 0}, {1, 1, 0}), 3, 1, 2 * kSqrt2},
        CutCase{"FigureAtKnees", BlockFigure, Through({0, 0.45f, 0}, {0, 1, 0}), kFigureVolume,
                kFigureVolume - kShinVolume, 2 * 0.2 * 0.2},
        CutCase{"FigureAtKneesSlanted", BlockFigure, Through({0, 0.45f, 0}, {0.1f, 1, 0.05f}), kFigureVolume,
                kFigureVolume - kShinVolume, 2 * 0.2 * 0.2 * std::sqrt(1.0125)},
        // Legs reach into the torso here: each part keeps its own cap.
        CutCase{"FigureThroughHips", BlockFigure, Through({0, 0.92f, 0}, {0, 1, 0}), kFigureVolume,
                kFigureVolume - 2 * 0.2 * 0.92 * 0.2 - 0.6 * 0.02 * 0.3 - 2 * 0.15 * 0.12 * 0.16,
                0.6 * 0.3 + 2 * 0.2 * 0.2 + 2 * 0.15 * 0.16}),
    [](const auto& param) { return param.param.name; });

// A mesh and a plane for which Slice must return an empty optional. No expected numbers are
// needed.
struct MissCase {
  std::string name;
  std::function<Mesh()> make;
  Plane plane;
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class MeshSlicerMiss : public ::testing::TestWithParam<MissCase> {};

// Touching, missing and unusable input all end the same way, with no result rather than a result
// holding an empty piece.
TEST_P(MeshSlicerMiss, YieldsNothing) {
  EXPECT_FALSE(MeshSlicer::Slice(GetParam().make(), GetParam().plane, kCapColor).has_value());
}

// A plane that merely touches the box leaves everything on one side, so it doesn't count as a cut.
// JustOffTopFace sits about 1e-7 below the top, near enough for that face to count as lying in the
// plane. ZeroNormal fills the Plane directly instead of going through FromPointNormal, so Slice
// itself has to deal with the zero vector.
INSTANTIATE_TEST_SUITE_P(
    Planes, MeshSlicerMiss,
    ::testing::Values(MissCase{"Above", UnitBox, Through({0, 2, 0}, {0, 1, 0})},
                      MissCase{"Below", UnitBox, Through({0, -5, 0}, {1, 1, 0})},
                      MissCase{"OnTopFace", UnitBox, Through({0, 1, 0}, {0, 1, 0})},
                      MissCase{"OnBottomFaceFacingDown", UnitBox, Through({0, -1, 0}, {0, -1, 0})},
                      MissCase{"JustOffTopFace", UnitBox, Through({0, 1 - 1e-7f, 0}, {0, 1, 0})},
                      MissCase{"TouchingOneCorner", UnitBox, Through({1, 1, 1}, {1, 1, 1})},
                      MissCase{"TouchingOneEdge", UnitBox, Through({1, 1, 0}, {1, 1, 0})},
                      MissCase{"EmptyMesh", [] { return Mesh{}; }, Through({0, 0, 0}, {0, 1, 0})},
                      MissCase{"ZeroNormal", UnitBox, Plane{{0, 0, 0}, {0, 0, 0}}},
                      MissCase{"BrokenPosition",
                               [] {
                                 Mesh m = Box(glm::vec3(-1), glm::vec3(1));
                                 // One NaN coordinate is enough for the whole mesh to be refused,
                                 // even though the other vertices could be cut.
                                 m.positions[3].y = std::numeric_limits<float>::quiet_NaN();
                                 return m;
                               },
                               Through({0, 0, 0}, {0, 1, 0})},
                      MissCase{"OnlyStrayVerticesAcross",
                               [] {
                                 Mesh m = Box(glm::vec3(-1), glm::vec3(1));
                                 // The box ends at y = 1 and this vertex is at y = 10, so the
                                 // plane at y = 5 has vertices on both sides but no triangle
                                 // across it. All three arrays grow together to keep one entry per
                                 // vertex.
                                 m.positions.push_back({0, 10, 0});  // used by no triangle
                                 m.normals.push_back({0, 1, 0});
                                 m.colors.push_back(kBodyColor);
                                 return m;
                               },
                               Through({0, 5, 0}, {0, 1, 0})}),
    [](const auto& param) { return param.param.name; });

// Only a name and a mesh, since the sweep measures the volume itself and has no expected figures
// for single planes.
struct SweepCase {
  std::string name;
  std::function<Mesh()> make;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// WHIRL_SLICE_SWEEP=<planes> runs a longer sweep by hand.
int SweepPlanes() {
  // The lower limit of 3 lets each of the sweep's three kinds of plane come up once. atoi returns
  // 0 for text that isn't a number, which therefore also gives 3 planes.
  const char* env = std::getenv("WHIRL_SLICE_SWEEP");
  return env != nullptr ? std::max(3, std::atoi(env)) : 90;
}

// Whatever a cut yields must come out whole: closed pieces, nothing lost, matching caps.
void ExpectWholeIfCut(const Mesh& mesh, const Plane& plane, double volume) {
  const auto cut = MeshSlicer::Slice(mesh, plane, kCapColor);
  // Not being cut passes silently, since a random plane may miss. Callers have to make sure
  // separately that cuts do happen.
  if (!cut) return;
  ASSERT_TRUE(cut->Valid());
  EXPECT_TRUE(IsClosed(cut->upper));
  EXPECT_TRUE(IsClosed(cut->lower));
  EXPECT_NEAR(Volume(cut->upper) + Volume(cut->lower), volume, kTol * volume);
  // A sliver's volume may round to just below zero, but a clearly negative one would mean a piece
  // turned inside out.
  EXPECT_GT(Volume(cut->upper), -kTol);
  EXPECT_GT(Volume(cut->lower), -kTol);
  // Both caps cover the same cross-section, so their areas can be compared without knowing the
  // true value.
  EXPECT_NEAR(AreaWithColor(cut->upper, kCapColor), AreaWithColor(cut->lower, kCapColor), kTol);
  EXPECT_TRUE(OnSide(cut->upper, plane, +1));
  EXPECT_TRUE(OnSide(cut->lower, plane, -1));
}

class MeshSlicerSweep : public ::testing::TestWithParam<SweepCase> {};

// Many arbitrary planes through the mesh's bounds: whatever is cut must come out whole.
TEST_P(MeshSlicerSweep, EveryCutClosesAndKeepsTheVolume) {
  const Mesh mesh = GetParam().make();
  ASSERT_TRUE(IsClosed(mesh));
  const double volume = Volume(mesh);
  // Starts as an inside-out box, so the first vertex replaces both corners.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const glm::vec3& p : mesh.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // The fixed seed gives the same planes on each run, so the plane number in a failure message can
  // be found again.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> dir(-1.0f, 1.0f);
  int cuts = 0;
  std::uniform_int_distribution<std::size_t> anyVertex(0, mesh.positions.size() - 1);
  const int planes = SweepPlanes();
  for (int i = 0; i < planes; ++i) {
    glm::vec3 point = lo + (hi - lo) * glm::vec3(unit(rng), unit(rng), unit(rng));
    glm::vec3 normal(dir(rng), dir(rng), dir(rng));
    // Planes take turns by i % 3: snapped to the grid, through a vertex, or fully random. Grid
    // planes face x for even i (0, 6, 12) and y for odd i (3, 9, 15), and their points snap to
    // quarters, so 0.3 becomes round(1.2) / 4 = 0.25.
    if (i % 3 == 0) {
      // Axis-aligned through a grid value, where vertices and whole faces sit.
      normal = glm::vec3(i % 2 == 0 ? 1.0f : 0.0f, i % 2 == 0 ? 0.0f : 1.0f, 0.0f);
      point = glm::round(point * 4.0f) / 4.0f;
    } else if (i % 3 == 1) {
      point = mesh.positions[anyVertex(rng)];  // through a vertex at a random angle
    }
    const Plane plane = Through(point, normal);
    SCOPED_TRACE(::testing::Message() << "plane " << i << " through (" << point.x << "," << point.y << ","
                                      << point.z << ") facing (" << normal.x << "," << normal.y << ","
                                      << normal.z << ")");
    // Sliced here just for the count; ExpectWholeIfCut cuts again and accepts a miss.
    if (MeshSlicer::Slice(mesh, plane, kCapColor)) ++cuts;
    ExpectWholeIfCut(mesh, plane, volume);
  }
  // Without this a slicer that returned nothing for every plane would pass. With the usual 90
  // planes more than 30 must cut.
  EXPECT_GT(cuts, planes / 3);
}

// The turned meshes repeat two shapes with their faces off the axes, so the grid planes no longer
// run along those faces.
INSTANTIATE_TEST_SUITE_P(
    Meshes, MeshSlicerSweep,
    ::testing::Values(SweepCase{"Box", UnitBox},
                      SweepCase{"BandedBox", [] { return BandedBox(glm::vec3(-1), glm::vec3(1), 8); }},
                      SweepCase{"Cylinder", [] { return Cylinder(1, -1, 1, 24); }},
                      SweepCase{"Sphere", [] { return FacetedSphere(1, 12, 16); }},
                      SweepCase{"LPrism", LPrism}, SweepCase{"Ring", SquareRing},
                      SweepCase{"Figure", BlockFigure},
                      SweepCase{"TurnedFigure", [] { return Rotated(BlockFigure(), 37.0f, {0.3f, 1, -0.6f}); }},
                      SweepCase{"TurnedRing", [] { return Rotated(SquareRing(), 71.0f, {1, 0.2f, 0.5f}); }}),
    [](const auto& param) { return param.param.name; });

TEST(MeshSlicer, ClosesACutPassingAHairFromAVertex) {
  // The vertex at (0.653, -0.707, -0.271) is 2e-5 below this plane, just outside the on-plane
  // distance, so the cut points on the edges fanning out of it lie closer together than the weld
  // distance and must all weld the same way on both faces of each edge.
  const Mesh sphere = FacetedSphere(1, 12, 16);
  const Plane plane = Through({0.35355338f, -0.86602539f, 0.35355338f}, {-0.81735623f, -0.75559515f, -0.58484972f});
  // Asserted separately because ExpectWholeIfCut would pass if nothing were cut.
  ASSERT_TRUE(MeshSlicer::Slice(sphere, plane, kCapColor).has_value());
  ExpectWholeIfCut(sphere, plane, Volume(sphere));
}

TEST(MeshSlicer, InterpolatesColoursAlongCutEdges) {
  Mesh box = Box(glm::vec3(-1), glm::vec3(1));
  const glm::vec4 bottom(1, 0, 0, 1);
  const glm::vec4 top(0, 0, 1, 1);
  // Red below and blue above, so the colour along an upright edge depends on height alone.
  for (std::size_t i = 0; i < box.positions.size(); ++i) box.colors[i] = box.positions[i].y > 0 ? top : bottom;

  const auto cut = MeshSlicer::Slice(box, Through({0, 0.5f, 0}, {0, 1, 0}), kCapColor);
  ASSERT_TRUE(cut.has_value());
  int onCut = 0;
  for (const Mesh* piece : {&cut->upper, &cut->lower}) {
    for (std::size_t i = 0; i < piece->positions.size(); ++i) {
      // Leaves only side vertices made by the cut. The height 0.5 is 0.75 of the way from -1 to 1,
      // so each must be a quarter red and three quarters blue.
      if (piece->colors[i] == kCapColor || std::abs(piece->positions[i].y - 0.5f) > 1e-5f) continue;
      ++onCut;
      EXPECT_NEAR(glm::length(piece->colors[i] - glm::mix(bottom, top, 0.75f)), 0.0f, 1e-5f);
    }
  }
  // Proves that the loop compared something, as its filter could otherwise skip every vertex.
  EXPECT_GT(onCut, 0);
}

TEST(MeshSlicer, InterpolatesSmoothNormalsAndKeepsFlatOnes) {
  const auto cylinder = MeshSlicer::Slice(Cylinder(1, -1, 1, 12), Through({0, 0.3f, 0}, {0, 1, 0}), kCapColor);
  ASSERT_TRUE(cylinder.has_value());
  for (std::size_t i = 0; i < cylinder->upper.positions.size(); ++i) {
    const glm::vec3& p = cylinder->upper.positions[i];
    if (cylinder->upper.colors[i] == kCapColor || std::abs(p.y - 0.3f) > 1e-5f) continue;
    const glm::vec3& n = cylinder->upper.normals[i];
    // Neighbouring side normals are 30 degrees apart with 12 sides, and their plain average is
    // only cos(15°) = 0.966 long. This passes only if blended normals are brought back to unit
    // length.
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    EXPECT_NEAR(n.y, 0.0f, 1e-5f);
    EXPECT_GT(glm::dot(n, glm::vec3(p.x, 0, p.z)), 0.9f);  // radial, as the side is smooth
  }

  const Mesh box = Box(glm::vec3(-1), glm::vec3(1));
  const auto flat = MeshSlicer::Slice(box, Through({0, 0.3f, 0}, {0.2f, 1, 0}), kCapColor);
  ASSERT_TRUE(flat.has_value());
  for (const Mesh* piece : {&flat->upper, &flat->lower}) {
    for (std::size_t i = 0; i < piece->positions.size(); ++i) {
      if (piece->colors[i] == kCapColor) continue;
      const glm::vec3& n = piece->normals[i];
      // Still exactly one of the box's six face normals.
      EXPECT_NEAR(std::abs(n.x) + std::abs(n.y) + std::abs(n.z), 1.0f, 1e-6f);
    }
  }
}

TEST(MeshSlicer, FillsMissingNormalsAndColoursAndDropsBlendShapes) {
  Mesh box = SharedCornerBox(glm::vec3(-1), glm::vec3(1));
  // With both arrays empty the slicer has to supply them: unit normals that agree with the
  // winding, and white for vertices outside the cap.
  box.normals.clear();
  box.colors.clear();
  box.blendShapes.push_back({"Squash", std::vector<glm::vec3>(box.positions.size(), glm::vec3(0, -0.1f, 0))});

  const auto cut = MeshSlicer::Slice(box, Through({0, 0, 0}, {0, 1, 0}), kCapColor);
  ASSERT_TRUE(cut.has_value());
  ASSERT_TRUE(cut->Valid());
  for (const Mesh* piece : {&cut->upper, &cut->lower}) {
    EXPECT_TRUE(piece->blendShapes.empty());
    EXPECT_TRUE(WindingMatchesNormals(*piece));
    for (std::size_t i = 0; i < piece->positions.size(); ++i) {
      EXPECT_NEAR(glm::length(piece->normals[i]), 1.0f, 1e-5f);
      if (piece->colors[i] != kCapColor) {
        EXPECT_EQ(piece->colors[i], glm::vec4(1.0f));
      }
    }
  }
}

TEST(MeshSlicer, SkipsBrokenTrianglesAndStillClosesThePieces) {
  Mesh box = Box(glm::vec3(-1), glm::vec3(1));
  // Taken before the push below, so n is the index of the added copy and also the largest valid
  // index afterwards.
  const auto n = static_cast<std::uint32_t>(box.positions.size());
  box.positions.push_back(box.positions[0]);  // a copy of vertex 0 for a collapsed triangle
  box.normals.push_back(box.normals[0]);
  box.colors.push_back(box.colors[0]);
  // The middle triangle has three different indices yet no area, so comparing indices alone
  // wouldn't find it. The last one must be dropped before its corner is read.
  box.indices.insert(box.indices.end(), {0, 0, 1,        // repeated corner
                                         0, n, 2,        // two corners in one spot
                                         0, 1, n + 7});  // index past the end

  const auto cut = MeshSlicer::Slice(box, Through({0, 0.1f, 0}, {0.1f, 1, 0.1f}), kCapColor);
  ASSERT_TRUE(cut.has_value());
  EXPECT_TRUE(IsClosed(cut->upper));
  EXPECT_TRUE(IsClosed(cut->lower));
  EXPECT_NEAR(Volume(cut->upper) + Volume(cut->lower), 8.0, kTol);
}

// The vectors are compared exactly, without tolerance, so the normal's length mustn't change even
// the last bit of a position.
TEST(MeshSlicer, AcceptsANormalOfAnyLengthAndCutsTheSameAsAUnitOne) {
  const Mesh box = Box(glm::vec3(-1), glm::vec3(1));
  const auto unit = MeshSlicer::Slice(box, Through({0, 0.25f, 0}, {0, 1, 0}), kCapColor);
  const auto longer = MeshSlicer::Slice(box, Plane{{0, 0.25f, 0}, {0, 7, 0}}, kCapColor);
  ASSERT_TRUE(unit.has_value());
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(unit->upper.positions, longer->upper.positions);
  EXPECT_EQ(unit->lower.indices, longer->lower.indices);
  EXPECT_EQ(unit->upper.normals, longer->upper.normals);
}

TEST(MeshSlicer, RepeatedCutsOfAPieceStayClosed) {
  // A piece is cut again when a second blow lands before it fades out.
  Mesh piece = Cylinder(1, -1, 1, 10);
  double volume = Volume(piece);
  const Plane planes[] = {Through({0, 0.2f, 0}, {0.4f, 1, 0.1f}), Through({0.1f, 0, 0}, {1, 0.2f, 0}),
                          Through({0, 0, -0.3f}, {0.1f, -0.3f, 1})};
  // Each round cuts the lower piece of the one before, caps included, so caps must be as sound as
  // the original surface for the next cut to close.
  for (const Plane& plane : planes) {
    const auto cut = MeshSlicer::Slice(piece, plane, kCapColor);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(IsClosed(cut->upper));
    EXPECT_TRUE(IsClosed(cut->lower));
    EXPECT_NEAR(Volume(cut->upper) + Volume(cut->lower), volume, kTol);
    piece = cut->lower;
    // Measured again because the next two pieces add up to this remainder, not to the original
    // cylinder.
    volume = Volume(piece);
  }
}

}  // namespace

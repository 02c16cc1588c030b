/*
 * Builds meshes with the factory and judges them by geometry, not by stored vertex lists. Helpers
 * measure bounds, signed volume and directed edges; ExpectWellFormed checks sizes, indices and
 * normals, and ExpectClosed checks that the surface has no holes. A table of closed shapes runs
 * through these helpers, and later tests cover surfaces, facing, merging, blend shapes and
 * colours. ExpectWellFormed comes before the other helpers wherever both are used, because they
 * index positions without checking the range.
 */
#include "engine/graphics/MeshFactory.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using engine::Mesh;
using engine::MeshFactory;

constexpr float kPi = 3.14159265358979323846f;

// Starts inside out, so the first point sets both corners. A mesh without positions leaves it that
// way, with min above max.
struct Bounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};
};

Bounds BoundsOf(const Mesh& m) {
  Bounds b;
  for (const glm::vec3& p : m.positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

// Positive for outward-wound closed meshes.
float SignedVolume(const Mesh& m) {
  // Adds the signed volumes of tetrahedra from the origin to each triangle; for a closed mesh the
  // choice of origin cancels out. For corners (1,0,0), (0,1,0), (0,0,1) the term is 1/6, the
  // volume of that tetrahedron, and swapping two corners makes it -1/6.
  float v = 0.0f;
  // Adding to t avoids subtracting from an unsigned size, which would wrap round for an empty
  // mesh.
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                    c = m.positions[m.indices[t + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6.0f;
  }
  return v;
}

// Directed edges between welded positions, counted; flat shading splits vertices, so topology
// has to be judged on positions, not indices.
std::map<std::pair<int, int>, int> DirectedEdges(const Mesh& m) {
  std::map<std::tuple<long, long, long>, int> weld;
  std::vector<int> id(m.positions.size());
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    // Snaps to a grid of 0.0001 units, so copies of a corner that differ by rounding normally
    // share a key: 0.50001 becomes 5000.1 and then 5000.
    const glm::vec3 q = glm::round(m.positions[i] * 1e4f);
    const auto key = std::make_tuple(static_cast<long>(q.x), static_cast<long>(q.y), static_cast<long>(q.z));
    // A new position gets the next free number, taken from the size before insertion. For a known
    // one emplace inserts nothing and returns the existing entry, so its number is reused.
    id[i] = weld.emplace(key, static_cast<int>(weld.size())).first->second;
  }
  std::map<std::pair<int, int>, int> edges;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      // The modulo closes the triangle: corner pairs 0-1, 1-2 and 2-0.
      const int a = id[m.indices[t + e]], b = id[m.indices[t + (e + 1) % 3]];
      ++edges[{a, b}];
    }
  }
  return edges;
}

// Sizes agree, indices are in range, normals are unit, every triangle has area and its vertex
// normals equal its face normal (flat shading, winding matching the normal).
void ExpectWellFormed(const Mesh& m, const std::string& name) {
  SCOPED_TRACE(name);
  // The order matters: sizes and index ranges are settled before the triangle loop reads through
  // them. A failed ASSERT leaves this helper, not the calling test, which goes on with its next
  // check.
  ASSERT_FALSE(m.Empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.colors.size(), m.positions.size());
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.VertexCount());
  for (const glm::vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f);
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                    c = m.positions[m.indices[t + 2]];
    const glm::vec3 cross = glm::cross(b - a, c - a);
    // The cross product's length is twice the triangle's area. Checking it first also keeps
    // normalize below from dividing by zero.
    ASSERT_GT(glm::length(cross), 1e-7f) << "degenerate triangle " << t / 3;
    const glm::vec3 face = glm::normalize(cross);
    for (int k = 0; k < 3; ++k) {
      // 0.999 is the cosine of about 2.6 degrees. A triangle wound the wrong way gives a value
      // near -1, so this catches flipped faces as well as smoothed normals.
      ASSERT_GT(glm::dot(face, m.normals[m.indices[t + k]]), 0.999f) << "triangle " << t / 3;
    }
  }
}

// In a closed, consistently wound surface two triangles meet at each edge and run along it in
// opposite directions. So each directed edge must occur once and its reverse must exist; the
// reverse's own count is checked when the loop reaches it.
void ExpectClosed(const Mesh& m, const std::string& name) {
  SCOPED_TRACE(name);
  const auto edges = DirectedEdges(m);
  for (const auto& [edge, count] : edges) {
    ASSERT_EQ(count, 1) << "edge used twice in one direction (flipped face or overlap)";
    const auto reverse = edges.find({edge.second, edge.first});
    ASSERT_NE(reverse, edges.end()) << "open edge";
  }
}

// Bounds and volume limits a shape must meet. boundsTolerance says how far short of the nominal
// box a coarse mesh may fall; it gives no extra room outside.
struct ClosedCase {
  std::string name;
  Mesh mesh;
  glm::vec3 min, max;
  float boundsTolerance;
  float minVolume, maxVolume;
};

std::vector<ClosedCase> ClosedCases() {
  const glm::vec4 c(0.2f, 0.6f, 0.9f, 1.0f);
  // Volume at radius 1. Radius 0.5 gives an eighth of it, hence the sphere / 8 terms below.
  const float sphere = 4.0f / 3.0f * kPi;
  // A regular 12-gon of radius 0.5 has area 6 * 0.25 * sin(30deg) = 0.75.
  const float dodecagon = 0.75f;
  // Facets of round shapes cut inside the true surface, so the exact volume is the upper limit and
  // a fraction of it the lower. Flat-sided shapes have exact values: the box is 1 * 2 * 3 = 6, the
  // wedge half of 2 * 1 * 4, the cone a third of 0.75 * 1. The capsule's 2.0 is its full height,
  // leaving a straight part of 2 - 2 * 0.5 = 1; a height of 0.4 leaves none, so the result is a
  // sphere.
  return {
      {"Box", MeshFactory::Box({1, 2, 3}, c), {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, 1e-6f, 6.0f, 6.0f},
      {"Sphere", MeshFactory::Sphere(1.0f, 6, 12, c), glm::vec3(-1), glm::vec3(1), 1e-5f, 0.8f * sphere,
       sphere},
      {"SphereBelowMinimum", MeshFactory::Sphere(1.0f, 0, 0, c), glm::vec3(-1), glm::vec3(1), 0.6f, 0.1f,
       sphere},
      {"Icosphere0", MeshFactory::Icosphere(1.0f, 0, c), glm::vec3(-1), glm::vec3(1), 0.16f, 0.5f * sphere,
       sphere},
      {"Icosphere2", MeshFactory::Icosphere(1.0f, 2, c), glm::vec3(-1), glm::vec3(1), 0.02f, 0.9f * sphere,
       sphere},
      {"Capsule", MeshFactory::Capsule(0.5f, 2.0f, 12, c), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 1e-5f,
       0.85f * (kPi * 0.25f + sphere / 8.0f), kPi * 0.25f + sphere / 8.0f},
      {"CapsuleShorterThanItsCaps", MeshFactory::Capsule(0.5f, 0.4f, 12, c), glm::vec3(-0.5f),
       glm::vec3(0.5f), 1e-5f, 0.8f * sphere / 8.0f, sphere / 8.0f},
      {"Cylinder", MeshFactory::Cylinder(0.5f, 2.0f, 12, c), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 1e-5f,
       2.0f * dodecagon - 1e-4f, 2.0f * dodecagon + 1e-4f},
      {"TriangularPrism", MeshFactory::Cylinder(1.0f, 1.0f, 3, c), {-0.5f, -0.5f, -0.866f},
       {1.0f, 0.5f, 0.866f}, 1e-3f, 1.299f, 1.2991f},
      {"Cone", MeshFactory::Cone(0.5f, 1.0f, 12, c), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1e-5f,
       dodecagon / 3.0f - 1e-4f, dodecagon / 3.0f + 1e-4f},
      {"Wedge", MeshFactory::Wedge({2, 1, 4}, c), {-1, -0.5f, -2}, {1, 0.5f, 2}, 1e-6f, 4.0f, 4.0f},
      // Six sides with a flat top: section corners at 0, +-60 and 180 degrees.
      {"Torus", MeshFactory::Torus(2.0f, 0.25f, 24, 6, c), {-2.25f, -0.2165f, -2.25f},
       {2.25f, 0.2165f, 2.25f}, 1e-3f, 0.7f * 2.0f * kPi * 2.0f * kPi * 0.0625f,
       2.0f * kPi * 2.0f * kPi * 0.0625f},
  };
}

TEST(MeshFactoryTest, ClosedShapesAreWellFormedClosedOutwardAndSized) {
  for (const ClosedCase& tc : ClosedCases()) {
    SCOPED_TRACE(tc.name);
    ExpectWellFormed(tc.mesh, tc.name);
    ExpectClosed(tc.mesh, tc.name);
    const Bounds b = BoundsOf(tc.mesh);
    for (int k = 0; k < 3; ++k) {
      // The first two checks allow a shortfall and the next two forbid an overshoot. Icosphere0
      // may end at 0.85 with its tolerance of 0.16, but at 1.01 it would fail.
      EXPECT_NEAR(b.min[k], tc.min[k], tc.boundsTolerance) << "axis " << k;
      EXPECT_NEAR(b.max[k], tc.max[k], tc.boundsTolerance) << "axis " << k;
      EXPECT_GE(b.min[k], tc.min[k] - 1e-4f) << "pokes out of its nominal bounds, axis " << k;
      EXPECT_LE(b.max[k], tc.max[k] + 1e-4f) << "pokes out of its nominal bounds, axis " << k;
    }
    const float volume = SignedVolume(tc.mesh);
    EXPECT_GE(volume, tc.minVolume - 1e-4f);
    EXPECT_LE(volume, tc.maxVolume + 1e-4f);
    for (const glm::vec4& color : tc.mesh.colors) ASSERT_EQ(color, glm::vec4(0.2f, 0.6f, 0.9f, 1.0f));
  }
}

TEST(MeshFactoryTest, RoundShapesKeepTheirVerticesOnTheSurface) {
  const Mesh ico = MeshFactory::Icosphere(1.5f, 2);
  // Each subdivision splits a triangle into four, so two of them turn 20 faces into 20 * 16 = 320.
  EXPECT_EQ(ico.TriangleCount(), 20u * 16u);
  for (const glm::vec3& p : ico.positions) ASSERT_NEAR(glm::length(p), 1.5f, 1e-4f);

  const Mesh sphere = MeshFactory::Sphere(2.0f, 5, 7);
  for (const glm::vec3& p : sphere.positions) ASSERT_NEAR(glm::length(p), 2.0f, 1e-4f);

  // Every capsule vertex lies at `radius` from the inner segment between the cap centres.
  const Mesh capsule = MeshFactory::Capsule(0.4f, 1.8f, 9);
  for (const glm::vec3& p : capsule.positions) {
    // The caps' centres sit at 1.8 / 2 - 0.4 = 0.5 above and below the middle. A vertex at the
    // tip, y = 0.9, clamps to 0.5 and is 0.4 away, as is a vertex on the straight side.
    const glm::vec3 onAxis(0.0f, glm::clamp(p.y, -0.5f, 0.5f), 0.0f);
    ASSERT_NEAR(glm::length(p - onAxis), 0.4f, 1e-4f);
  }
}

TEST(MeshFactoryTest, WedgeClimbsTowardsPlusZ) {
  const Mesh wedge = MeshFactory::Wedge({1, 1, 1});
  for (const glm::vec3& p : wedge.positions) {
    if (p.y > 0.0f) {
      EXPECT_FLOAT_EQ(p.z, 0.5f);
    }
  }
  bool hasSlope = false;
  for (const glm::vec3& n : wedge.normals) {
    // Picks out the slope: the bottom faces down and the upright sides have no y component.
    // hasSlope makes sure the check ran at least once.
    if (n.y > 0.1f) {
      EXPECT_LT(n.z, 0.0f) << "the slope faces the approaching walker";
      hasSlope = true;
    }
  }
  EXPECT_TRUE(hasSlope);
}

TEST(MeshFactoryTest, PlaneAndQuadAreSingleSidedAndFaceTheirWay) {
  struct Case {
    std::string name;
    Mesh mesh;
    glm::vec3 normal, min, max;
  };
  const std::vector<Case> cases = {
      {"Plane", MeshFactory::Plane({4, 6}), {0, 1, 0}, {-2, 0, -3}, {2, 0, 3}},
      {"Quad", MeshFactory::Quad({4, 6}), {0, 0, -1}, {-2, -3, 0}, {2, 3, 0}},
  };
  for (const Case& tc : cases) {
    ExpectWellFormed(tc.mesh, tc.name);
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.mesh.TriangleCount(), 2u);
    for (const glm::vec3& n : tc.mesh.normals) EXPECT_EQ(n, tc.normal);
    const Bounds b = BoundsOf(tc.mesh);
    // Exact comparison works here because halves of 4 and 6 are represented without rounding.
    EXPECT_EQ(b.min, tc.min);
    EXPECT_EQ(b.max, tc.max);
    int open = 0;
    const auto edges = DirectedEdges(tc.mesh);
    // Two triangles have six directed edges. The shared diagonal appears in both directions and
    // accounts for two, so four have no reverse.
    for (const auto& [edge, count] : edges) open += edges.count({edge.second, edge.first}) ? 0 : 1;
    EXPECT_EQ(open, 4) << "one boundary loop around the quad";
  }
}

TEST(MeshFactoryTest, MergeMovesPartsAndKeepsThemClosedAndOutward) {
  Mesh uncoloured = MeshFactory::Box({1, 1, 1});
  // An empty colour list next to coloured parts: Merge has to fill it in, or colours would no
  // longer line up with positions.
  uncoloured.colors.clear();
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 0));
  const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)), 0.7f,
                                       glm::normalize(glm::vec3(1, 1, 0)));
  // Uneven scale tilts sloping faces, so normals can't just be multiplied by the same matrix;
  // ExpectWellFormed compares them with the faces afterwards.
  const glm::mat4 squashed = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-3, 0, 0)), {2, 0.5f, 1});
  // A negative scale turns triangles inside out unless their winding is reversed, which the
  // closed-edge check alone would not notice. The normal and volume checks do.
  const glm::mat4 mirrored = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 4)), {-1, 1, 1});
  const Mesh cone = MeshFactory::Cone(0.5f, 1.0f, 7, glm::vec4(1, 0, 0, 1));
  const Mesh merged = MeshFactory::Merge({{uncoloured, moved},
                                          {MeshFactory::Sphere(0.5f, 4, 6), turned},
                                          {MeshFactory::Cylinder(0.5f, 1.0f, 6), squashed},
                                          {cone, mirrored}});
  ExpectWellFormed(merged, "merged");
  ExpectClosed(merged, "merged");
  // The box has 24 vertices, four for each of six faces, and merging must not weld or drop any.
  EXPECT_EQ(merged.VertexCount(), 24u + MeshFactory::Sphere(0.5f, 4, 6).VertexCount() +
                                      MeshFactory::Cylinder(0.5f, 1.0f, 6).VertexCount() + cone.VertexCount());

  // Moving, turning and mirroring keep a part's volume. The squashed cylinder is stretched by 2
  // and flattened by 0.5, which cancels out, and the box adds 1.
  const float expected = 1.0f + SignedVolume(MeshFactory::Sphere(0.5f, 4, 6)) +
                         SignedVolume(MeshFactory::Cylinder(0.5f, 1.0f, 6)) * 2.0f * 0.5f +
                         SignedVolume(cone);
  EXPECT_NEAR(SignedVolume(merged), expected, 1e-3f) << "a part turned inside out";

  const Bounds b = BoundsOf(merged);
  // The box reaches 3 + 0.5 = 3.5. On the other side the cylinder's radius is doubled, giving -3 -
  // 2 * 0.5 = -4.
  EXPECT_NEAR(b.max.x, 3.5f, 1e-5f);
  EXPECT_NEAR(b.min.x, -4.0f, 1e-5f);
  // Seven cone segments: the widest one towards +z sits at 4/7 of a half turn.
  EXPECT_NEAR(b.max.z, 4.0f + 0.5f * std::sin(4.0f * kPi / 7.0f), 1e-5f);
  EXPECT_EQ(merged.colors.front(), glm::vec4(1.0f)) << "missing colours become white";
  EXPECT_EQ(merged.colors.back(), glm::vec4(1, 0, 0, 1));
}

TEST(MeshFactoryTest, MergeMatchesBlendShapesByNameAndZeroFillsTheRest) {
  Mesh a = MeshFactory::Box({1, 1, 1});
  a.blendShapes.push_back({"squash", std::vector<glm::vec3>(a.VertexCount(), glm::vec3(0, -1, 0))});
  Mesh b = MeshFactory::Box({1, 1, 1});
  b.blendShapes.push_back({"bulge", std::vector<glm::vec3>(b.VertexCount(), glm::vec3(1, 0, 0))});
  // The two names are in a different position here than in the first mesh, so matching by index
  // would mix up the shapes.
  b.blendShapes.push_back({"squash", std::vector<glm::vec3>(b.VertexCount(), glm::vec3(0, -2, 0))});
  const Mesh plain = MeshFactory::Box({1, 1, 1});
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), kPi * 0.5f, glm::vec3(0, 0, 1));

  const Mesh merged = MeshFactory::Merge({{a, glm::mat4(1.0f)}, {plain, glm::mat4(1.0f)}, {b, turned}});
  ASSERT_EQ(merged.blendShapes.size(), 2u);
  // Shapes come out in the order their names are first met across the parts.
  EXPECT_EQ(merged.blendShapes[0].name, "squash");
  EXPECT_EQ(merged.blendShapes[1].name, "bulge");
  for (const Mesh::BlendShape& shape : merged.blendShapes) {
    ASSERT_EQ(shape.deltaPositions.size(), merged.VertexCount());
  }
  const std::vector<glm::vec3>& squash = merged.blendShapes[0].deltaPositions;
  const std::vector<glm::vec3>& bulge = merged.blendShapes[1].deltaPositions;
  // Each box has 24 vertices, so 0 to 23 belong to the first part, 24 to 47 to the plain one and
  // 48 to 71 to the turned one. Indices 0, 30 and 50 sample one vertex from each.
  EXPECT_EQ(squash[0], glm::vec3(0, -1, 0));
  EXPECT_EQ(bulge[0], glm::vec3(0)) << "first part has no bulge";
  EXPECT_EQ(squash[30], glm::vec3(0)) << "the plain part moves with no shape";
  // The third part is turned a quarter around z: its -y squash now points along +x.
  EXPECT_NEAR(squash[50].x, 2.0f, 1e-5f);
  EXPECT_NEAR(squash[50].y, 0.0f, 1e-5f);
  EXPECT_NEAR(bulge[50].y, 1.0f, 1e-5f);
}

TEST(MeshFactoryTest, PaintAndGradientColourVertices) {
  Mesh box = MeshFactory::Box({1, 2, 1}, glm::vec4(0.5f));
  // The box starts at 0.5 grey, so this shows that Paint replaces colours; multiplying would give
  // half these values.
  MeshFactory::Paint(box, glm::vec4(1, 0.5f, 0.25f, 1));
  for (const glm::vec4& c : box.colors) EXPECT_EQ(c, glm::vec4(1, 0.5f, 0.25f, 1));

  MeshFactory::Gradient(box, glm::vec4(0, 0, 0, 1), glm::vec4(1, 1, 1, 1));
  for (std::size_t i = 0; i < box.VertexCount(); ++i) {
    // Gradient multiplies the colours already there: white at the top keeps the painted colour and
    // black at the bottom removes it. A box has vertices at its two ends only, so no blend in
    // between is tested.
    const glm::vec4 expected = box.positions[i].y > 0.0f ? glm::vec4(1, 0.5f, 0.25f, 1) : glm::vec4(0, 0, 0, 1);
    EXPECT_EQ(box.colors[i], expected);
  }

  // A plane has no height to spread the gradient over, and the expected result is the top colour
  // throughout. Its missing colours count as white, so that colour comes through unchanged.
  Mesh flat = MeshFactory::Plane({1, 1});
  flat.colors.clear();
  MeshFactory::Gradient(flat, glm::vec4(0, 0, 0, 1), glm::vec4(0, 1, 0, 1));
  ASSERT_EQ(flat.colors.size(), flat.VertexCount());
  for (const glm::vec4& c : flat.colors) EXPECT_EQ(c, glm::vec4(0, 1, 0, 1));
}

}  // namespace

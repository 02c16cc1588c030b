/*
 * Builds small triangle meshes for the slicing tests and measures or checks the meshes those tests
 * get back. Builders append corners, normals and colours in step, so one index reaches all three
 * arrays, and they wind triangles counter-clockwise seen from outside. Seams close only because
 * neighbouring faces compute the same corner to the same bits, since the closedness check matches
 * positions exactly. The measuring functions walk the index list three at a time and work in
 * double precision, while the checks return a gtest result that describes the first failure.
 */
#include "engine/slicing/SliceTestMeshes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <utility>

namespace slicetest {
namespace {

using engine::Mesh;

// Adds a flat quad a-b-c-d (counter-clockwise seen from outside).
void AddQuad(Mesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
             const glm::vec4& color) {
  // The first three corners alone fix the normal, so d must lie in their plane and a, b, c must
  // not be in line: a zero cross product has no direction to normalize.
  const glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
  // Taken before the corners are pushed, so it is the index the first of them will get.
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : {a, b, c, d}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(normal);
    mesh.colors.push_back(color);
  }
  // Both triangles keep the a-b-c-d direction. The first runs the diagonal from c to a and the
  // second from a to c, so it cancels out in IsClosed.
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void AddFlatTriangle(Mesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color) {
  const glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : {a, b, c}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(normal);
    mesh.colors.push_back(color);
  }
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// Box sides as quads between heights y0 and y1 (no top or bottom).
void AddBoxSides(Mesh& mesh, const glm::vec3& lo, const glm::vec3& hi, float y0, float y1, const glm::vec4& color) {
  // The zero heights are placeholders; the quads below take only x and z from here.
  const glm::vec3 c[4] = {{lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {lo.x, 0, hi.z}};
  // The corners run clockwise seen from above, so each outward quad walks its pair backwards.
  for (int i = 0; i < 4; ++i) {
    // For i = 0 this walks from (hi.x, lo.z) to (lo.x, lo.z), and the quad's normal comes out as
    // -z, away from the box.
    const glm::vec3 from = c[(i + 1) % 4];
    const glm::vec3 to = c[i];
    AddQuad(mesh, {from.x, y0, from.z}, {to.x, y0, to.z}, {to.x, y1, to.z}, {from.x, y1, from.z}, color);
  }
}

// Gives std::map the ordering it needs for a vector key: x first, then y, then z. The comparison
// is exact, so corners that differ by one rounding step count as different points.
struct PositionLess {
  bool operator()(const glm::vec3& a, const glm::vec3& b) const {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
  }
};

// One id per distinct position: faces with their own copies of a corner still share its edges.
std::vector<int> PositionIds(const Mesh& mesh) {
  // The map's size before the insert is the next unused id, so ids run 0, 1, 2 in order of first
  // appearance; a repeated position gets the id it already has.
  std::map<glm::vec3, int, PositionLess> ids;
  std::vector<int> id;
  id.reserve(mesh.positions.size());
  for (const glm::vec3& p : mesh.positions)
    id.push_back(ids.try_emplace(p, static_cast<int>(ids.size())).first->second);
  return id;
}

}  // namespace

// Six separate quads give 24 vertices and 36 indices. lo must be below hi on each axis: swapping
// them on one axis turns the winding inside out, and equal values leave faces without a normal.
Mesh Box(const glm::vec3& lo, const glm::vec3& hi, const glm::vec4& color) {
  Mesh mesh;
  AddBoxSides(mesh, lo, hi, lo.y, hi.y, color);
  AddQuad(mesh, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, color);
  AddQuad(mesh, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, color);
  return mesh;
}

// Walks the 36 indices of the flat box and keeps only the first copy of each corner, which leaves
// 8 vertices under the same triangles.
Mesh SharedCornerBox(const glm::vec3& lo, const glm::vec3& hi) {
  const Mesh flat = Box(lo, hi);
  Mesh mesh;
  for (std::uint32_t i : flat.indices) {
    const glm::vec3& p = flat.positions[i];
    auto it = std::find(mesh.positions.begin(), mesh.positions.end(), p);
    if (it == mesh.positions.end()) {
      mesh.positions.push_back(p);
      // Points from the box centre through the corner. That leans outward for all three faces
      // meeting there, so the winding check still holds with one shared normal.
      mesh.normals.push_back(glm::normalize(p - (lo + hi) * 0.5f));
      mesh.colors.push_back(kBodyColor);
      // The push may have moved the storage, which invalidates the old iterator; the index below
      // is computed from this one.
      it = mesh.positions.end() - 1;
    }
    mesh.indices.push_back(static_cast<std::uint32_t>(it - mesh.positions.begin()));
  }
  return mesh;
}

Mesh BandedBox(const glm::vec3& lo, const glm::vec3& hi, int rings) {
  Mesh mesh;
  for (int band = 0; band < rings; ++band) {
    // A band's top and the next band's bottom come from the same expression with the same number,
    // so they match exactly and the seam closes. With heights 0 to 2 and 4 rings the cuts fall at
    // 0.5, 1 and 1.5.
    const float y0 = lo.y + (hi.y - lo.y) * static_cast<float>(band) / static_cast<float>(rings);
    const float y1 = lo.y + (hi.y - lo.y) * static_cast<float>(band + 1) / static_cast<float>(rings);
    AddBoxSides(mesh, lo, hi, y0, y1, kBodyColor);
  }
  AddQuad(mesh, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, kBodyColor);
  AddQuad(mesh, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, kBodyColor);
  return mesh;
}

Mesh Cylinder(float radius, float y0, float y1, int sides) {
  Mesh mesh;
  auto rim = [&](int i) {
    // Callers wrap i before the call, because the sine of a full turn does not round to exactly
    // zero and the last point would miss the first.
    const double a = 2.0 * std::numbers::pi * i / sides;
    return glm::vec3(static_cast<float>(std::cos(a)) * radius, 0.0f, static_cast<float>(std::sin(a)) * radius);
  };
  // Smooth sides: one bottom and one top vertex per rim point, shared by neighbouring quads.
  for (int i = 0; i < sides; ++i) {
    const glm::vec3 r = rim(i);
    // Bottom before top puts rim point i at vertex 2i and its top at 2i + 1, the layout the side
    // indices rely on.
    for (float y : {y0, y1}) {
      mesh.positions.push_back({r.x, y, r.z});
      mesh.normals.push_back(glm::normalize(r));
      mesh.colors.push_back(kBodyColor);
    }
  }
  for (int i = 0; i < sides; ++i) {
    const auto b0 = static_cast<std::uint32_t>(2 * i);
    // Wraps the last quad back to the start: with 8 sides, i = 7 joins vertex 14 to vertex 0.
    const auto b1 = static_cast<std::uint32_t>(2 * ((i + 1) % sides));
    // Angle grows from +x towards +z, which is clockwise seen from above: outward is b0-t0-t1.
    mesh.indices.insert(mesh.indices.end(), {b0, b0 + 1, b1 + 1, b0, b1 + 1, b1});
  }
  // The caps get their own vertices so their flat normals don't blend with the smooth sides. The
  // rim positions are recomputed identically, which keeps the edges matched.
  for (int i = 0; i < sides; ++i) {
    const glm::vec3 a = rim(i);
    const glm::vec3 b = rim((i + 1) % sides);
    AddFlatTriangle(mesh, {0, y1, 0}, {b.x, y1, b.z}, {a.x, y1, a.z}, kBodyColor);
    AddFlatTriangle(mesh, {0, y0, 0}, {a.x, y0, a.z}, {b.x, y0, b.z}, kBodyColor);
  }
  return mesh;
}

Mesh FacetedSphere(float radius, int rings, int segments) {
  Mesh mesh;
  auto at = [&](int ring, int seg) {
    const double theta = std::numbers::pi * ring / rings;
    // The wrap makes the last segment end on the very points where the first began.
    const double phi = 2.0 * std::numbers::pi * (seg % segments) / segments;
    // Poles are exactly on the axis so the pole triangles meet there.
    if (ring == 0) return glm::vec3(0, radius, 0);
    if (ring == rings) return glm::vec3(0, -radius, 0);
    return glm::vec3(static_cast<float>(std::sin(theta) * std::cos(phi)) * radius,
                     static_cast<float>(std::cos(theta)) * radius,
                     static_cast<float>(std::sin(theta) * std::sin(phi)) * radius);
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // a-b above c-d; with the angle growing from +x towards +z, a-b-c and b-d-c face outward.
      const glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
      // In the top band a and b are both the pole, and in the bottom band c and d are, so one
      // triangle of each quad would have no area and no normal. With 4 rings and 8 segments, 48
      // triangles remain.
      if (r > 0) AddFlatTriangle(mesh, a, b, c, kBodyColor);
      if (r < rings - 1) AddFlatTriangle(mesh, b, d, c, kBodyColor);
    }
  }
  return mesh;
}

double CylinderSectionArea(float radius, int sides) {
  // The polygon is `sides` triangles meeting at the centre, each of area r * r * sin(angle) / 2.
  // Radius 1 with 4 sides gives 2, well below the circle's 3.14.
  return 0.5 * sides * radius * radius * std::sin(2.0 * std::numbers::pi / sides);
}

Mesh Prism(const std::vector<glm::vec2>& points, const std::vector<std::array<int, 3>>& triangles,
           const std::vector<std::vector<int>>& rims, float z0, float z1) {
  Mesh mesh;
  auto at = [&](int i, float z) { return glm::vec3(points[static_cast<std::size_t>(i)], z); };
  for (const auto& t : triangles) {
    AddFlatTriangle(mesh, at(t[0], z1), at(t[1], z1), at(t[2], z1), kBodyColor);
    // Swapping the last two corners turns this face towards -z. That is outward only while z0 is
    // below z1.
    AddFlatTriangle(mesh, at(t[0], z0), at(t[2], z0), at(t[1], z0), kBodyColor);
  }
  for (const auto& rim : rims) {
    for (std::size_t k = 0; k < rim.size(); ++k) {
      const int i = rim[k];
      const int j = rim[(k + 1) % rim.size()];
      // With the region on the left of i to j, the quad's normal points right, out of the solid.
      // The edge from (0,0) to (2,0) of LPrism gets -y.
      AddQuad(mesh, at(i, z0), at(j, z0), at(j, z1), at(i, z1), kBodyColor);
    }
  }
  return mesh;
}

Mesh LPrism() {
  // 3 is the inner corner; the face is a fan around it.
  const std::vector<glm::vec2> points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The inner corner sees all the others, so the fan stays inside the L. Its areas 0.5, 1, 1 and
  // 0.5 add up to 3.
  const std::vector<std::array<int, 3>> fan = {{3, 4, 5}, {3, 5, 0}, {3, 0, 1}, {3, 1, 2}};
  return Prism(points, fan, {{0, 1, 2, 3, 4, 5}}, 0.0f, 1.0f);
}

Mesh SquareRing() {
  const std::vector<glm::vec2> points = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // Four trapezoids, one per side.
  const std::vector<std::array<int, 3>> face = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  // The hole's loop runs clockwise to keep the frame on its left; the other way round its walls
  // would face into the solid and their edges would not cancel against the faces.
  return Prism(points, face, {{0, 1, 2, 3}, {4, 7, 6, 5}}, -1.0f, 1.0f);
}

namespace {
struct Block {
  glm::vec3 lo;
  glm::vec3 hi;
};
// One table feeds both the mesh and its expected volume, so a changed block changes both.
const std::vector<Block>& FigureBlocks() {
  static const std::vector<Block> blocks = {
      {{-0.25f, 0.0f, -0.1f}, {-0.05f, 0.95f, 0.1f}},    // left leg
      {{0.05f, 0.0f, -0.1f}, {0.25f, 0.95f, 0.1f}},      // right leg
      {{-0.3f, 0.9f, -0.15f}, {0.3f, 1.5f, 0.15f}},      // torso
      {{-0.45f, 0.8f, -0.08f}, {-0.3f, 1.45f, 0.08f}},   // left arm
      {{0.3f, 0.8f, -0.08f}, {0.45f, 1.45f, 0.08f}},     // right arm
      {{-0.1f, 1.55f, -0.1f}, {0.1f, 1.8f, 0.1f}},       // head
  };
  return blocks;
}
}  // namespace

// The boxes are joined without merging: legs and torso overlap between 0.9 and 0.95, and the head
// floats 0.05 above the torso. Each box is closed by itself, so the whole passes IsClosed.
Mesh BlockFigure() {
  std::vector<Mesh> parts;
  for (const Block& b : FigureBlocks()) parts.push_back(Box(b.lo, b.hi));
  return Concatenate(parts);
}

double BlockFigureVolume() {
  double v = 0.0;
  for (const Block& b : FigureBlocks()) {
    const glm::dvec3 e = glm::dvec3(b.hi) - glm::dvec3(b.lo);
    v += e.x * e.y * e.z;
  }
  return v;
}

// Turns the caller's copy about a line through the origin, not through the mesh's centre. A
// quarter turn about +y takes +x to -z. The axis may have any length except zero.
Mesh Rotated(Mesh mesh, float degrees, const glm::vec3& axis) {
  const glm::vec3 k = glm::normalize(axis);
  const float a = glm::radians(degrees);
  // Rodrigues' formula keeps this free of the matrix extension headers.
  auto turn = [&](const glm::vec3& v) {
    return v * std::cos(a) + glm::cross(k, v) * std::sin(a) + k * glm::dot(k, v) * (1.0f - std::cos(a));
  };
  for (glm::vec3& p : mesh.positions) p = turn(p);
  for (glm::vec3& n : mesh.normals) n = turn(n);
  return mesh;
}

Mesh Concatenate(const std::vector<Mesh>& parts) {
  Mesh mesh;
  for (const Mesh& part : parts) {
    // Shifts the part's indices past the vertices already there: after one Box, index 0 of the
    // next part becomes 24.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), part.positions.begin(), part.positions.end());
    mesh.normals.insert(mesh.normals.end(), part.normals.begin(), part.normals.end());
    mesh.colors.insert(mesh.colors.end(), part.colors.begin(), part.colors.end());
    for (std::uint32_t i : part.indices) mesh.indices.push_back(base + i);
  }
  return mesh;
}

double Volume(const Mesh& mesh) {
  double v = 0.0;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const glm::dvec3 a(mesh.positions[mesh.indices[t]]);
    const glm::dvec3 b(mesh.positions[mesh.indices[t + 1]]);
    const glm::dvec3 c(mesh.positions[mesh.indices[t + 2]]);
    // Signed volume of the tetrahedron from the origin to the triangle. Triangles facing the
    // origin subtract, so the space outside the mesh cancels, wherever the origin lies; an open
    // mesh would give a result that depends on its position.
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return v;
}

double AreaWithColor(const Mesh& mesh, const glm::vec4& color) {
  double area = 0.0;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    // Colours must match exactly, and a triangle with even one differing corner adds nothing.
    if (mesh.colors[i[0]] != color || mesh.colors[i[1]] != color || mesh.colors[i[2]] != color) continue;
    const glm::dvec3 a(mesh.positions[i[0]]);
    area += 0.5 * glm::length(glm::cross(glm::dvec3(mesh.positions[i[1]]) - a, glm::dvec3(mesh.positions[i[2]]) - a));
  }
  return area;
}

::testing::AssertionResult IsClosed(const Mesh& mesh) {
  const std::vector<int> id = PositionIds(mesh);
  std::map<std::pair<int, int>, int> runs;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const int a = id[mesh.indices[t + static_cast<std::size_t>(k)]];
      const int b = id[mesh.indices[t + static_cast<std::size_t>((k + 1) % 3)]];
      // Corners at the same position make an edge of no length. Skipping it is harmless, as the
      // triangle's other two edges then cancel each other.
      if (a != b) ++runs[{a, b}];
    }
  }
  int open = 0;
  std::ostringstream first;
  for (const auto& [edge, count] : runs) {
    // An edge used in one direction only has no reverse entry and counts as 0 back. If both
    // directions exist with unequal counts, each is reported, adding two to the total.
    const auto back = runs.find({edge.second, edge.first});
    const int reverse = back == runs.end() ? 0 : back->second;
    if (count != reverse) {
      if (open++ == 0) {
        // Turns an id back into coordinates through the first vertex that carries it.
        const auto find = [&](int which) {
          return mesh.positions[static_cast<std::size_t>(std::find(id.begin(), id.end(), which) - id.begin())];
        };
        const glm::vec3 a = find(edge.first);
        const glm::vec3 b = find(edge.second);
        first << "(" << a.x << "," << a.y << "," << a.z << ")->(" << b.x << "," << b.y << "," << b.z << ") runs "
              << count << " times forward, " << reverse << " back";
      }
    }
  }
  if (open == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << open << " unmatched directed edges, first " << first.str();
}

::testing::AssertionResult WindingMatchesNormals(const Mesh& mesh) {
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    const glm::vec3& a = mesh.positions[i[0]];
    const glm::vec3 face = glm::cross(mesh.positions[i[1]] - a, mesh.positions[i[2]] - a);
    // The cross product's length is twice the area; a sliver this thin has no reliable direction
    // to compare.
    if (glm::length(face) < 1e-9f) continue;
    const glm::vec3 stored = mesh.normals[i[0]] + mesh.normals[i[1]] + mesh.normals[i[2]];
    if (glm::dot(face, stored) <= 0.0f)
      return ::testing::AssertionFailure() << "triangle " << t / 3 << " winds against its normals";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OnSide(const Mesh& mesh, const engine::Plane& plane, int side, float slack) {
  for (const glm::vec3& p : mesh.positions) {
    // Multiplying by side makes the wanted side positive for both cases. With side -1, a point at
    // distance 0.5 gives -0.5 and fails, reported as 0.5 off.
    const float d = plane.SignedDistance(p) * static_cast<float>(side);
    if (d < -slack)
      return ::testing::AssertionFailure() << "point (" << p.x << "," << p.y << "," << p.z << ") is " << -d
                                           << " on the wrong side";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace slicetest

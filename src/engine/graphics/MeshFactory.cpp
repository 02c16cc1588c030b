/*
 * Builds meshes from simple shapes and combines or recolours finished ones. The shape functions
 * hand corner points to a FlatBuilder, which gives each face its own vertices and one normal;
 * round shapes get there by spinning a profile in Revolve, boxes and flat sheets through BoxFace,
 * and the wedge and icosphere through ConvexFace, which works out the winding. Throughout, a
 * triangle a, b, c faces along cross(b - a, c - a), and stored normals and index order must agree
 * on that. Merge, Paint and Gradient work on any Mesh, including ones built elsewhere.
 */
#include "engine/graphics/MeshFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Appends faces with their own vertices so every face shades flat.
class FlatBuilder {
 public:
  explicit FlatBuilder(glm::vec4 color) : color_(color) {}

  // Triangle wound so cross(b - a, c - a) is the outward normal.
  void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (len <= 1e-12f) return;  // a sliver adds nothing but a broken normal
    Emit({a, b, c}, n / len);
  }

  // Planar quad a-b-c-d in winding order; the diagonals' cross product is robust for thin quads.
  void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // For the unit square (0,0), (1,0), (1,1), (0,1) the diagonals are (1,1) and (-1,1) and their
    // cross product is +2 along z: the same side Triangle would choose, with twice the area as
    // length.
    const glm::vec3 n = glm::cross(c - a, d - b);
    const float len = glm::length(n);
    if (len <= 1e-12f) return;
    const auto base = static_cast<std::uint32_t>(mesh_.positions.size());
    for (const glm::vec3& p : {a, b, c, d}) {
      mesh_.positions.push_back(p);
      mesh_.normals.push_back(n / len);
      mesh_.colors.push_back(color_);
    }
    // Both triangles share the diagonal a-c and keep the winding of the quad. With base 4 the
    // indices are 4, 5, 6 and 4, 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh_.indices.push_back(base + i);
  }

  // Convex polygon (triangle or planar quad) given in either order; wound to face away from `inside`.
  void ConvexFace(std::vector<glm::vec3> points, glm::vec3 inside) {
    // Needs three or four points listed around the edge, not crosswise, and an inside point off
    // the plane of the face. If the first normal points towards that inside point, reversing the
    // list flips the winding and keeps neighbours adjacent.
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : points) centre += p;
    centre /= static_cast<float>(points.size());
    const glm::vec3 n = glm::cross(points[1] - points[0], points[2] - points[0]);
    if (glm::dot(n, centre - inside) < 0.0f) std::reverse(points.begin(), points.end());
    if (points.size() == 3) {
      Triangle(points[0], points[1], points[2]);
    } else {
      Quad(points[0], points[1], points[2], points[3]);
    }
  }

  // Moves the mesh out, so call it last and once per builder.
  Mesh Take() { return std::move(mesh_); }

 private:
  void Emit(std::array<glm::vec3, 3> corners, glm::vec3 normal) {
    for (const glm::vec3& p : corners) {
      // The index is taken before the position is added, so it names the vertex about to be
      // stored.
      mesh_.indices.push_back(static_cast<std::uint32_t>(mesh_.positions.size()));
      mesh_.positions.push_back(p);
      mesh_.normals.push_back(normal);
      mesh_.colors.push_back(color_);
    }
  }

  glm::vec4 color_;
  Mesh mesh_;
};

// Face of a box-like shape with outward normal cross(u, w); u and w are half-extent vectors.
void BoxFace(FlatBuilder& b, glm::vec3 centre, glm::vec3 u, glm::vec3 w) {
  // The corners go round so that the diagonals' cross product comes to 8 * cross(u, w). Swapping u
  // and w therefore turns the face over.
  b.Quad(centre - u - w, centre + u - w, centre + u + w, centre - u + w);
}

// Spins a profile of (radius, y) points around the y axis. An open profile must start and end on
// the axis (radius 0) so the result is closed; a loop profile (torus) joins its last point to the
// first. Walking the profile upward on the outside gives outward faces.
Mesh Revolve(std::vector<glm::vec2> profile, int segments, bool loop, glm::vec4 color) {
  // Coincident neighbours would make zero-area bands.
  profile.erase(std::unique(profile.begin(), profile.end(),
                            [](glm::vec2 a, glm::vec2 b) { return glm::length(a - b) < 1e-7f; }),
                profile.end());
  FlatBuilder b(color);
  const auto point = [&](glm::vec2 rp, int seg) {
    // The modulo brings the last column back to angle 0, so it repeats the first column's
    // positions exactly. An angle of 2 * pi in float would give a slightly different sine and
    // leave a hairline gap.
    const float phi = 2.0f * kPi * static_cast<float>(seg % segments) / static_cast<float>(segments);
    return glm::vec3(rp.x * std::cos(phi), rp.y, rp.x * std::sin(phi));
  };
  // A loop has one band more, from the last point back to the first. Four points make three bands
  // when open and four when looped.
  const std::size_t bands = loop ? profile.size() : profile.size() - 1;
  for (std::size_t i = 0; i < bands; ++i) {
    const glm::vec2 lo = profile[i];
    const glm::vec2 hi = profile[(i + 1) % profile.size()];
    const bool loOnAxis = lo.x <= 0.0f;
    const bool hiOnAxis = hi.x <= 0.0f;
    if (loOnAxis && hiOnAxis) continue;
    for (int j = 0; j < segments; ++j) {
      const glm::vec3 a = point(lo, j), bb = point(hi, j), c = point(hi, j + 1), d = point(lo, j + 1);
      // At a pole the two corners on the axis fall together, so the band is made of triangles.
      // With lo on the axis a equals d, and with hi on the axis bb equals c; the corner left out
      // is the repeated one.
      if (loOnAxis) {
        b.Triangle(a, bb, c);
      } else if (hiOnAxis) {
        b.Triangle(a, bb, d);
      } else {
        b.Quad(a, bb, c, d);
      }
    }
  }
  return b.Take();
}

}  // namespace

Mesh MeshFactory::Box(glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
  FlatBuilder b(color);
  // Opposite faces swap the two edge vectors to turn the normal round: cross(y, z) points to +x
  // and cross(z, y) to -x. Each half-extent also serves as the centre of its face.
  BoxFace(b, x, y, z);    // +x
  BoxFace(b, -x, z, y);   // -x
  BoxFace(b, y, z, x);    // +y
  BoxFace(b, -y, x, z);   // -y
  BoxFace(b, z, x, y);    // +z
  BoxFace(b, -z, y, x);   // -z
  return b.Take();
}

Mesh MeshFactory::Sphere(float radius, int rings, int segments, glm::vec4 color) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  std::vector<glm::vec2> profile;
  for (int k = 0; k <= rings; ++k) {
    const float theta = kPi * static_cast<float>(k) / static_cast<float>(rings);
    // The sine of a float pi is not exactly 0, so both poles are set to radius 0 for Revolve to
    // see them on the axis. The angle starts at the bottom because Revolve needs the profile to
    // run upward. With 4 rings and 8 segments this gives 8 + 32 + 8 = 48 triangles.
    const float r = (k == 0 || k == rings) ? 0.0f : radius * std::sin(theta);
    profile.emplace_back(r, -radius * std::cos(theta));
  }
  return Revolve(std::move(profile), segments, false, color);
}

Mesh MeshFactory::Icosphere(float radius, int subdivisions, glm::vec4 color) {
  // Each subdivision multiplies the 20 faces by four, so the limit of 4 means at most 5120
  // triangles, or 15360 vertices since none are shared.
  subdivisions = std::clamp(subdivisions, 0, 4);
  // The golden ratio: with it the twelve corners below form a regular icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<glm::vec3> verts = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                  {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                  {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (glm::vec3& v : verts) v = glm::normalize(v);
  std::vector<std::array<glm::vec3, 3>> faces;
  const int ico[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                          {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                          {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                          {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (const auto& f : ico) faces.push_back({verts[f[0]], verts[f[1]], verts[f[2]]});
  for (int s = 0; s < subdivisions; ++s) {
    std::vector<std::array<glm::vec3, 3>> finer;
    finer.reserve(faces.size() * 4);
    for (const auto& f : faces) {
      // Edge midpoints are pushed out to the unit sphere. The sum is the same in either order, so
      // two faces sharing an edge compute the same midpoint and no crack opens. The radius is
      // applied only at the end, since normalizing would undo it.
      const glm::vec3 ab = glm::normalize(f[0] + f[1]);
      const glm::vec3 bc = glm::normalize(f[1] + f[2]);
      const glm::vec3 ca = glm::normalize(f[2] + f[0]);
      finer.push_back({f[0], ab, ca});
      finer.push_back({ab, f[1], bc});
      finer.push_back({ca, bc, f[2]});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  FlatBuilder b(color);
  for (const auto& f : faces) b.ConvexFace({f[0] * radius, f[1] * radius, f[2] * radius}, glm::vec3(0.0f));
  return b.Take();
}

Mesh MeshFactory::Capsule(float radius, float height, int segments, glm::vec4 color) {
  segments = std::max(segments, 3);
  const int capBands = std::max(2, segments / 4);
  // The height includes both caps: radius 0.5 and height 2 leave a half length of 0.5, with the
  // tips at -1 and 1. A height below twice the radius is clamped to no straight part, giving a
  // sphere taller than asked for.
  const float halfStraight = std::max(0.0f, height * 0.5f - radius);
  std::vector<glm::vec2> profile;
  for (int k = 0; k <= capBands; ++k) {
    const float theta = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capBands);
    profile.emplace_back(k == 0 ? 0.0f : radius * std::sin(theta), -halfStraight - radius * std::cos(theta));
  }
  // The upper cap starts at full radius, where the lower one ended. The band between those two
  // points is the straight wall, so it needs no code of its own.
  for (int k = 0; k <= capBands; ++k) {
    const float theta = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capBands);
    profile.emplace_back(k == capBands ? 0.0f : radius * std::cos(theta), halfStraight + radius * std::sin(theta));
  }
  return Revolve(std::move(profile), segments, false, color);
}

Mesh MeshFactory::Cylinder(float radius, float height, int segments, glm::vec4 color) {
  const float h = height * 0.5f;
  // Three bands: bottom disc, wall and top disc. Eight segments give 8 + 16 + 8 = 32 triangles.
  return Revolve({{0.0f, -h}, {radius, -h}, {radius, h}, {0.0f, h}}, std::max(segments, 3), false, color);
}

Mesh MeshFactory::Cone(float radius, float height, int segments, glm::vec4 color) {
  const float h = height * 0.5f;
  return Revolve({{0.0f, -h}, {radius, -h}, {0.0f, h}}, std::max(segments, 3), false, color);
}

Mesh MeshFactory::Wedge(glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  // The bottom is a full rectangle, but the only top edge is at +z. For size (2, 2, 2) the slope
  // climbs from y = -1 at z = -1 to y = 1 at z = 1.
  const glm::vec3 b00(-h.x, -h.y, -h.z), b10(h.x, -h.y, -h.z), b01(-h.x, -h.y, h.z), b11(h.x, -h.y, h.z);
  const glm::vec3 t0(-h.x, h.y, h.z), t1(h.x, h.y, h.z);
  // The wedge is convex, so any interior point orients its faces.
  const glm::vec3 inside(0.0f, -h.y * 0.5f, h.z * 0.5f);
  FlatBuilder b(color);
  b.ConvexFace({b00, b10, b11, b01}, inside);  // bottom
  b.ConvexFace({b01, b11, t1, t0}, inside);    // tall back
  b.ConvexFace({b00, b10, t1, t0}, inside);    // slope
  b.ConvexFace({b00, b01, t0}, inside);        // left side
  b.ConvexFace({b10, b11, t1}, inside);        // right side
  return b.Take();
}

Mesh MeshFactory::Torus(float majorRadius, float minorRadius, int segments, int sides, glm::vec4 color) {
  sides = std::max(sides, 3);
  std::vector<glm::vec2> profile;
  // Half a step of offset puts a flat face on top for even side counts.
  const float offset = kPi / static_cast<float>(sides);
  for (int s = 0; s < sides; ++s) {
    // Four sides give corners at -45, 45, 135 and 225 degrees. The first edge runs upward on the
    // outer side, as Revolve needs, and the second is the flat top.
    const float a = offset - 0.5f * kPi + 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
    // Keep majorRadius above minorRadius: Revolve takes any radius of 0 or less as a point on the
    // axis, which would break the tube.
    profile.emplace_back(majorRadius + minorRadius * std::cos(a), minorRadius * std::sin(a));
  }
  return Revolve(std::move(profile), std::max(segments, 3), true, color);
}

Mesh MeshFactory::Plane(glm::vec2 size, glm::vec4 color) {
  FlatBuilder b(color);
  // cross(z, x) is +y, so the sheet faces up and size.y is its extent along z. It has one side
  // only, with nothing facing down.
  BoxFace(b, glm::vec3(0.0f), glm::vec3(0, 0, size.y * 0.5f), glm::vec3(size.x * 0.5f, 0, 0));
  return b.Take();
}

Mesh MeshFactory::Quad(glm::vec2 size, glm::vec4 color) {
  FlatBuilder b(color);
  // cross(y, x) is -z, so the sheet stands upright in the xy plane and faces -z.
  BoxFace(b, glm::vec3(0.0f), glm::vec3(0, size.y * 0.5f, 0), glm::vec3(size.x * 0.5f, 0, 0));
  return b.Take();
}

Mesh MeshFactory::Merge(const std::vector<Part>& parts) {
  Mesh out;
  // Collects each shape name once, in order of first appearance. Shapes with equal names in
  // different parts become one shape, driven by one weight.
  std::vector<std::string> shapeNames;
  for (const Part& part : parts) {
    for (const Mesh::BlendShape& shape : part.mesh.blendShapes) {
      if (std::find(shapeNames.begin(), shapeNames.end(), shape.name) == shapeNames.end()) {
        shapeNames.push_back(shape.name);
      }
    }
  }
  std::size_t total = 0;
  for (const Part& part : parts) total += part.mesh.VertexCount();
  out.positions.reserve(total);
  out.normals.reserve(total);
  out.colors.reserve(total);
  for (const std::string& name : shapeNames) {
    // Every shape covers all merged vertices and starts at zero, so parts without it stay still.
    // Merging 24 and 8 vertices with a shape on the second part only gives 32 offsets, the first
    // 24 zero.
    out.blendShapes.push_back({name, std::vector<glm::vec3>(total, glm::vec3(0.0f))});
  }

  for (const Part& part : parts) {
    const Mesh& m = part.mesh;
    // Vertices already merged before this part; its indices and offsets are shifted by this much.
    // Take it before the loop below adds more.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const glm::mat3 linear(part.transform);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns a normal along (1, 1, 0) into (0.5, 1, 0), about (0.447, 0.894, 0) once normalized.
    // The transform must be invertible, so no axis may be scaled to 0.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;
    for (std::size_t i = 0; i < m.VertexCount(); ++i) {
      out.positions.emplace_back(part.transform * glm::vec4(m.positions[i], 1.0f));
      glm::vec3 n = i < m.normals.size() ? normalMatrix * m.normals[i] : glm::vec3(0.0f);
      const float len = glm::length(n);
      // A missing normal is a zero vector and stays zero, since dividing by its length would give
      // NaN.
      out.normals.push_back(len > 0.0f ? n / len : n);
      out.colors.push_back(i < m.colors.size() ? m.colors[i] : glm::vec4(1.0f));
    }
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      out.indices.push_back(base + m.indices[t]);
      // A mirroring transform turns triangles inside out. Swapping the last two corners, 0, 1, 2
      // to 0, 2, 1, makes the winding agree with the normals again.
      out.indices.push_back(base + m.indices[t + (mirrored ? 2 : 1)]);
      out.indices.push_back(base + m.indices[t + (mirrored ? 1 : 2)]);
    }
    for (const Mesh::BlendShape& shape : m.blendShapes) {
      const auto slot = std::find(shapeNames.begin(), shapeNames.end(), shape.name) - shapeNames.begin();
      std::vector<glm::vec3>& deltas = out.blendShapes[static_cast<std::size_t>(slot)].deltaPositions;
      // Extra offsets beyond the part's vertices are dropped; they would land in the range of the
      // next part or past the end.
      const std::size_t n = std::min(shape.deltaPositions.size(), m.VertexCount());
      // Offsets are directions, so they are rotated and scaled but not translated.
      for (std::size_t i = 0; i < n; ++i) deltas[base + i] = linear * shape.deltaPositions[i];
    }
  }
  return out;
}

void MeshFactory::Paint(Mesh& mesh, glm::vec4 color) { mesh.colors.assign(mesh.positions.size(), color); }

void MeshFactory::Gradient(Mesh& mesh, glm::vec4 bottom, glm::vec4 top) {
  if (mesh.positions.empty()) return;
  // Missing colours are filled with white, which leaves the gradient unchanged when multiplied in.
  // Existing ones are tinted and not replaced, so a second call tints again, whereas Paint
  // overwrites.
  if (mesh.colors.size() != mesh.positions.size()) mesh.colors.resize(mesh.positions.size(), glm::vec4(1.0f));
  float lo = mesh.positions[0].y, hi = lo;
  for (const glm::vec3& p : mesh.positions) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  const float span = hi - lo;
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    // With heights from -1 to 1, a vertex at y = 0 gets 0.5, halfway between the colours. A mesh
    // with no height takes the top colour throughout, which avoids dividing 0 by 0.
    const float t = span > 0.0f ? (mesh.positions[i].y - lo) / span : 1.0f;
    mesh.colors[i] *= glm::mix(bottom, top, t);
  }
}

}  // namespace engine

/*
 * Builds flat-shaded, coloured triangle meshes in code and hangs them on scene objects. The shape
 * functions send their triangles through WoundTri, which computes one normal per face and gives
 * each corner its own vertex, so neighbouring faces share none. A mesh is shaped and coloured
 * while it is still a plain value; Build or Share then freezes it behind a shared const pointer
 * that AddRenderer can take. Variation comes from hashing a seed with counters, so equal inputs
 * give equal meshes and no state survives between calls.
 */
#include "game/arena/LookKit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <tuple>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshRenderer.h"

namespace game::kit {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

void PushVertex(engine::Mesh& mesh, glm::vec3 p, glm::vec3 n, glm::vec4 c) {
  // Taken before the position is appended, so the index names the vertex being added; read
  // afterwards, it would point one past the end.
  mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
  mesh.positions.push_back(p);
  mesh.normals.push_back(n);
  mesh.colors.push_back(c);
}

// Triangle kept in the given winding; slivers are dropped because their normal means nothing.
void WoundTri(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 ca, glm::vec4 cb, glm::vec4 cc) {
  const glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // The length is twice the triangle's area, and testing it before the divisions below keeps NaN
  // normals out of the mesh.
  if (len <= 1e-10f) return;
  PushVertex(mesh, a, n / len, ca);
  PushVertex(mesh, b, n / len, cb);
  PushVertex(mesh, c, n / len, cc);
}

}  // namespace

// Each byte is scaled to 0..1 and then linearised, while alpha passes through unchanged. For
// example 0xFF8000 gives red 1, green about 0.216 (not 0.502) and blue 0.
glm::vec4 Hex(std::uint32_t rgb, float alpha) {
  const auto channel = [rgb](int shift) { return SrgbToLinear(static_cast<float>((rgb >> shift) & 0xffu) / 255.0f); };
  return {channel(16), channel(8), channel(0), alpha};
}

// Blends linearly towards the target: a channel of 0.4 becomes 0.55 at amount 0.25 and 0.3 at
// -0.25. Amounts beyond 1 in size act as 1.
glm::vec4 Tone(glm::vec4 c, float amount) {
  const glm::vec3 target = amount >= 0.0f ? glm::vec3(1.0f) : glm::vec3(0.0f);
  return glm::vec4(glm::mix(glm::vec3(c), target, std::min(std::abs(amount), 1.0f)), c.a);
}

glm::mat4 Trs(glm::vec3 t, glm::vec3 eulerDegrees, glm::vec3 scale) {
  const glm::mat4 r = glm::mat4_cast(engine::QuatFromEuler(eulerDegrees));
  // Read right to left: scaling happens first, in the part's own axes, so a non-uniform scale does
  // not shear the rotated part.
  return glm::translate(glm::mat4(1.0f), t) * r * glm::scale(glm::mat4(1.0f), scale);
}

glm::mat4 Facing(glm::vec3 at, glm::vec3 direction, glm::vec3 scale) {
  const glm::vec3 d = glm::normalize(direction);
  // Within about 2.6 degrees of vertical, +y is nearly parallel to the direction and their cross
  // product degenerates, so +z stands in as the up reference.
  const glm::vec3 up = std::abs(d.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::quat q = glm::quatLookAtLH(d, up);
  return glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), scale);
}

MeshPtr Build(const Parts& parts) { return Share(engine::MeshFactory::Merge(parts)); }

MeshPtr Share(engine::Mesh mesh) { return std::make_shared<const engine::Mesh>(std::move(mesh)); }

void Tri(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 ca, glm::vec4 cb, glm::vec4 cc,
         glm::vec3 inside) {
  const glm::vec3 n = glm::cross(b - a, c - a);
  // Only the sign matters, so the normal is left unnormalised. If it points towards the inside
  // point, swapping b and c reverses it, and their colours must swap along.
  if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
    WoundTri(mesh, a, c, b, ca, cc, cb);
  } else {
    WoundTri(mesh, a, b, c, ca, cb, cc);
  }
}

void Tri(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color, glm::vec3 inside) {
  Tri(mesh, a, b, c, color, color, color, inside);
}

void FlatQuad(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color, glm::vec3 up) {
  // A point one `up` below the centre serves as the inside for both halves, which makes them face
  // the same way. The split runs along a-c, so the corners must go round the perimeter.
  const glm::vec3 centre = (a + b + c + d) * 0.25f;
  Tri(mesh, a, b, c, color, centre - up);
  Tri(mesh, a, c, d, color, centre - up);
}

engine::Mesh Lathe(const std::vector<Ring>& rings, int segments, float phase) {
  segments = std::max(segments, 3);
  engine::Mesh mesh;
  const auto at = [&](const Ring& r, int seg) {
    // The modulo makes the last column reuse the angle of column 0, so the seam positions match
    // exactly instead of differing by rounding. With 4 segments, a phase of 0.5 turns the shape by
    // 45 degrees.
    const float phi = kTwoPi * (static_cast<float>(seg % segments) + phase) / static_cast<float>(segments);
    return glm::vec3(r.radius * std::cos(phi), r.y, r.radius * std::sin(phi));
  };
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    const Ring& lo = rings[i];
    const Ring& hi = rings[i + 1];
    const bool loAxis = lo.radius <= 0.0f, hiAxis = hi.radius <= 0.0f;
    // Two neighbouring rings on the axis span no surface.
    if (loAxis && hiAxis) continue;
    for (int j = 0; j < segments; ++j) {
      const glm::vec3 a = at(lo, j), b = at(hi, j), c = at(hi, j + 1), d = at(lo, j + 1);
      // Walking up the profile on the outside, a-b-c-d winds outward; at an end on the axis one
      // of the two triangles collapses and is dropped.
      WoundTri(mesh, a, b, c, lo.color, lo.color, lo.color);
      WoundTri(mesh, a, c, d, lo.color, lo.color, lo.color);
    }
  }
  return mesh;
}

engine::Mesh Frustum(glm::vec2 bottom, glm::vec2 top, float height, glm::vec4 color, glm::vec2 topShift) {
  const float h = height * 0.5f;
  const glm::vec2 b = bottom * 0.5f, t = top * 0.5f;
  // Both corner lists go round in the same order, so index i in one lies below index i in the
  // other and the side walls can pair them directly.
  const glm::vec3 lb[4] = {{-b.x, -h, -b.y}, {b.x, -h, -b.y}, {b.x, -h, b.y}, {-b.x, -h, b.y}};
  glm::vec3 lt[4] = {{-t.x, h, -t.y}, {t.x, h, -t.y}, {t.x, h, t.y}, {-t.x, h, t.y}};
  for (glm::vec3& p : lt) p += glm::vec3(topShift.x, 0.0f, topShift.y);
  // Centre of the cross-section at half height, which stays within the solid when the top is slid:
  // a topShift of (0.4, 0) puts it at x = 0.2.
  const glm::vec3 inside(topShift.x * 0.5f, 0.0f, topShift.y * 0.5f);
  engine::Mesh mesh;
  FlatQuad(mesh, lb[0], lb[1], lb[2], lb[3], color, {0, -1, 0});
  FlatQuad(mesh, lt[0], lt[1], lt[2], lt[3], color, {0, 1, 0});
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    Tri(mesh, lb[i], lb[j], lt[j], color, inside);
    Tri(mesh, lb[i], lt[j], lt[i], color, inside);
  }
  return mesh;
}

engine::Mesh Gem(float radius, float up, float down, int sides, glm::vec4 color) {
  // The zero-radius end rings close both points, leaving one triangle per side above and below the
  // girdle.
  return Lathe({{0.0f, -down, color}, {radius, 0.0f, color}, {0.0f, up, color}}, sides);
}

// Rebuilds the mesh from its index list with fresh flat normals and white for missing colours.
// Degenerate triangles vanish, and data other than positions, normals and colours, such as blend
// shapes, is not carried over.
void Unweld(engine::Mesh& mesh) {
  engine::Mesh out;
  out.positions.reserve(mesh.indices.size());
  out.normals.reserve(mesh.indices.size());
  out.colors.reserve(mesh.indices.size());
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    const glm::vec3 a = mesh.positions[i[0]], b = mesh.positions[i[1]], c = mesh.positions[i[2]];
    const auto color = [&](std::uint32_t k) { return k < mesh.colors.size() ? mesh.colors[k] : glm::vec4(1.0f); };
    WoundTri(out, a, b, c, color(i[0]), color(i[1]), color(i[2]));
  }
  mesh = std::move(out);
}

void Jitter(engine::Mesh& mesh, glm::vec3 amount, std::uint32_t seed) {
  // Quantised positions find the copies of a corner that flat shading split apart.
  std::map<std::tuple<long, long, long>, glm::vec3> moved;
  for (glm::vec3& p : mesh.positions) {
    const glm::vec3 q = glm::round(p * 1e4f);
    const auto key = std::make_tuple(static_cast<long>(q.x), static_cast<long>(q.y), static_cast<long>(q.z));
    auto it = moved.find(key);
    if (it == moved.end()) {
      // The count of distinct corners so far numbers this one, so offsets depend on vertex order
      // as well as on the seed.
      const auto n = static_cast<std::uint32_t>(moved.size());
      const glm::vec3 r(Hash01(seed, n, 1), Hash01(seed, n, 2), Hash01(seed, n, 3));
      // Maps 0..1 to -1..1 per axis: a hash value of 0.75 with amount 0.1 moves the corner by
      // +0.05.
      it = moved.emplace(key, p + (r * 2.0f - 1.0f) * amount).first;
    }
    p = it->second;
  }
  Unweld(mesh);
}

void FacetTint(engine::Mesh& mesh, float amount, std::uint32_t seed) {
  // Needed first: afterwards colours come in runs of three per triangle, which the loop below
  // relies on.
  Unweld(mesh);
  for (std::size_t v = 0; v + 2 < mesh.colors.size(); v += 3) {
    // With amount 0.3 and a hash value of 0.5 the triangle keeps 85% of its brightness.
    const float k = 1.0f - amount * Hash01(seed, static_cast<std::uint32_t>(v / 3));
    for (std::size_t i = v; i < v + 3; ++i) mesh.colors[i] = glm::vec4(glm::vec3(mesh.colors[i]) * k, mesh.colors[i].a);
  }
}

void Tint(engine::Mesh& mesh, glm::vec4 tint) {
  // Vertices without a colour start white, so they end up with exactly the tint.
  if (mesh.colors.size() != mesh.positions.size()) mesh.colors.resize(mesh.positions.size(), glm::vec4(1.0f));
  for (glm::vec4& c : mesh.colors) c *= tint;
}

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = 0x9e3779b9u ^ a;
  for (std::uint32_t v : {b, c}) {
    // Unsigned arithmetic wraps by definition, so overflow here is intended and repeatable. Mixing
    // b before c makes their order matter.
    h ^= v + 0x7f4a7c15u + (h << 6) + (h >> 2);
    h *= 0x85ebca6bu;
    h ^= h >> 13;
  }
  h *= 0xc2b2ae35u;
  return h ^ (h >> 16);
}

float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // A float holds 24-bit integers exactly, so the low 24 bits convert without rounding; both 0 and
  // 1 can occur.
  return static_cast<float>(Hash(a, b, c) & 0xffffffu) / static_cast<float>(0xffffff);
}

engine::MeshRenderer& AddRenderer(engine::Scene& scene, engine::Transform& parent, std::string name, MeshPtr mesh,
                                  glm::vec3 localPosition, glm::vec3 localEulerDegrees) {
  engine::GameObject& go = scene.CreateGameObject(std::move(name), &parent);
  go.transform().SetLocalPosition(localPosition);
  go.transform().SetLocalRotation(engine::QuatFromEuler(localEulerDegrees));
  auto& renderer = go.AddComponent<engine::MeshRenderer>();
  renderer.SetMesh(std::move(mesh));
  return renderer;
}

}  // namespace game::kit

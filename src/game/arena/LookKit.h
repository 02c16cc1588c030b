#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFactory.h"

namespace engine {
class MeshRenderer;
class Scene;
class Transform;
}  // namespace engine

/// Small modelling toolkit the procedural looks are built with: palette helpers, a lathe, a
/// tapered box, rock-style jitter and a helper that hangs a renderer off a bone.
namespace game::kit {

using Part = engine::MeshFactory::Part;
using Parts = std::vector<Part>;
using MeshPtr = std::shared_ptr<const engine::Mesh>;

/// Linear colour of an sRGB hex value 0xRRGGBB, so palettes read like a paint program shows them.
glm::vec4 Hex(std::uint32_t rgb, float alpha = 1.0f);
/// `c` moved towards white (amount > 0) or black (amount < 0); amount in -1..1, alpha kept.
glm::vec4 Tone(glm::vec4 c, float amount);

/// Translation × rotation (Euler degrees, the engine's Z-X-Y order) × scale.
glm::mat4 Trs(glm::vec3 t, glm::vec3 eulerDegrees = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f));
/// Places a part at `at` with its +z turned onto `direction` (any length > 0) and scaled by `scale`.
glm::mat4 Facing(glm::vec3 at, glm::vec3 direction, glm::vec3 scale = glm::vec3(1.0f));

/// Merges the parts into one mesh and hands it out as a shared, immutable mesh.
MeshPtr Build(const Parts& parts);
/// Hands out `mesh` as a shared, immutable mesh.
MeshPtr Share(engine::Mesh mesh);

/// Appends a flat triangle with per-corner colours, wound so its normal points away from `inside`.
void Tri(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 ca, glm::vec4 cb, glm::vec4 cc,
         glm::vec3 inside);
/// Single-colour variant of Tri.
void Tri(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color, glm::vec3 inside);
/// Appends a flat quad facing `up` (unit): two triangles wound to face that way. Corners in order.
void FlatQuad(engine::Mesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color,
              glm::vec3 up = glm::vec3(0, 1, 0));

/// One ring of a lathe profile: radius and height, and the colour of the band above it.
struct Ring {
  float radius;
  float y;
  glm::vec4 color;
};
/// Surface of revolution about +y through `rings` listed bottom to top (walking up the outside
/// gives outward faces; a ring of radius 0 closes an end). `segments` >= 3; `phase` turns the
/// facets, in fractions of a segment.
engine::Mesh Lathe(const std::vector<Ring>& rings, int segments, float phase = 0.0f);
/// Closed box whose bottom footprint (x, z) differs from its top one; centred on the origin,
/// `height` along y, the top slid by `topShift` (x, z).
engine::Mesh Frustum(glm::vec2 bottom, glm::vec2 top, float height, glm::vec4 color,
                     glm::vec2 topShift = glm::vec2(0.0f));
/// Gem: two pyramids base to base, `sides` around y, upper point `up` and lower point `down`
/// from the girdle of radius `radius`.
engine::Mesh Gem(float radius, float up, float down, int sides, glm::vec4 color);

/// Gives every triangle its own vertices so it can be shaded and tinted alone.
void Unweld(engine::Mesh& mesh);
/// Moves every vertex by a pseudo-random offset of up to `amount` per axis, the same for
/// vertices sharing a position (so the surface stays closed), then refits flat normals.
void Jitter(engine::Mesh& mesh, glm::vec3 amount, std::uint32_t seed);
/// Darkens each triangle by a pseudo-random 0..`amount` (0..1) for a hand-painted facet look.
void FacetTint(engine::Mesh& mesh, float amount, std::uint32_t seed);
/// Multiplies every vertex colour by `tint`.
void Tint(engine::Mesh& mesh, glm::vec4 tint);

/// `index` wrapped into 0..count-1 (negative indices count back from the end).
inline int Wrap(int index, int count) { return ((index % count) + count) % count; }

/// Deterministic hash of a few integers, for reproducible "random" decoration.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
/// Hash mapped to 0..1.
float Hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

/// Creates a child object `name` of `parent` at a local pose holding a MeshRenderer with `mesh`.
engine::MeshRenderer& AddRenderer(engine::Scene& scene, engine::Transform& parent, std::string name, MeshPtr mesh,
                                  glm::vec3 localPosition = glm::vec3(0.0f),
                                  glm::vec3 localEulerDegrees = glm::vec3(0.0f));

/// The shared mesh of crate prop `variant` (wrapped into 0..2), 0.9 on a side standing on y = 0;
/// crate stacks reuse it.
MeshPtr CrateMesh(int variant);

}  // namespace game::kit

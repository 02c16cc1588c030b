/*
 * Models the eight creatures from simple shapes placed by matrices and merged into one mesh per
 * bone, then mounts them on animated rigs. One function per creature returns a MobMeshes, which
 * pairs the proportions of the rig with the meshes that go on it. MobMeshSet builds the whole
 * collection on first use and keeps it, so mobs of one look share their geometry. BuildMobLook has
 * the engine make a skeleton from the proportions and hangs the meshes on its bones. Geometry is
 * therefore written in the space of its bone, and a change to a leg or tail length in the rig
 * needs a matching change in the mesh.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/CreatureMotions.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/arena/LookKit.h"
#include "game/arena/Looks.h"

namespace game {
namespace {

using engine::Mesh;
using engine::MeshFactory;
using kit::Hex;
using kit::MeshPtr;
using kit::Parts;
using kit::Ring;
using kit::Tone;
using kit::Trs;

// The position in this list is the look's index, so the order must match the array in MobMeshSet.
// A missing name would compile and leave a null pointer, which MobLookIndex would then read as
// text.
constexpr std::array<const char*, kMobLookCount> kMobNames = {"Slime",    "Beetle", "Bat",    "Golem",
                                                              "Mushroom", "Wolf",   "Spider", "Imp"};

// A turn of +90° takes +y to +z. Limb and Horn use it to lay shapes that are made upright along
// the axis that kit::Facing aims.
glm::mat4 RotX(float degrees) { return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1, 0, 0)); }

// A capsule from `a` to `b`.
kit::Part Limb(glm::vec3 a, glm::vec3 b, float radius, glm::vec4 color, int sides = 6) {
  // `a` and `b` are the centres of the round ends, not the outer tips, so the capsule is two radii
  // longer than their distance. The wolf's leg runs from y 0.02 to -0.24 with radius 0.045: the
  // distance is 0.26, the capsule 0.35 long, and it reaches down to -0.285. The two points must
  // differ, or there is no direction to face.
  const float len = glm::length(b - a);
  return {MeshFactory::Capsule(radius, len + 2.0f * radius, sides, color),
          kit::Facing((a + b) * 0.5f, b - a) * RotX(90.0f)};
}

// A cone from its base at `a` to its point at `b`.
kit::Part Horn(glm::vec3 a, glm::vec3 b, float radius, glm::vec4 base, glm::vec4 tip, int sides = 5) {
  const float len = glm::length(b - a);
  Mesh cone = MeshFactory::Cone(radius, len, sides);
  // Coloured while the cone still stands upright, so the blend runs from its base to its point
  // whichever way the horn is aimed later.
  MeshFactory::Gradient(cone, base, tip);
  // Read from right to left: the cone is raised by half its length so its base lies on the origin,
  // tipped from +y to +z, then moved to `a` and aimed at `b`.
  return {cone, kit::Facing(a, b - a) * RotX(90.0f) * Trs({0.0f, len * 0.5f, 0.0f})};
}

// Mirror image across x = 0 (Merge keeps the mirrored faces outward).
Mesh Mirrored(const Mesh& m) { return MeshFactory::Merge({{m, glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f})}}); }

// A flat plate: the convex outline (x, z) extruded `thickness` along y around y = 0.
Mesh Slab(const std::vector<glm::vec2>& outline, float thickness, glm::vec4 color) {
  Mesh m;
  glm::vec2 c(0.0f);
  for (glm::vec2 p : outline) c += p;
  // The centroid is the hub of the top and bottom fans, which is why the outline must be convex.
  // It must also have points, since an empty one would divide by zero here.
  c /= static_cast<float>(outline.size());
  const float h = thickness * 0.5f;
  // A point within the plate, passed with each triangle as the reference for which side is
  // outward, so callers need not care which way round they list the outline.
  const glm::vec3 inside(c.x, 0.0f, c.y);
  // Each edge adds four triangles, one on top, one below and two for the rim, so a four-point
  // outline gives 16. The modulo joins the last point back to the first.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    kit::Tri(m, {c.x, h, c.y}, {a.x, h, a.y}, {b.x, h, b.y}, color, inside);
    kit::Tri(m, {c.x, -h, c.y}, {a.x, -h, a.y}, {b.x, -h, b.y}, color, inside);
    kit::Tri(m, {a.x, -h, a.y}, {b.x, -h, b.y}, {b.x, h, b.y}, color, inside);
    kit::Tri(m, {a.x, -h, a.y}, {b.x, h, b.y}, {a.x, h, a.y}, color, inside);
  }
  return m;
}

// Big cartoon eye looking along `out`: white, dark pupil and a glint.
void Eye(Parts& parts, glm::vec3 at, glm::vec3 out, float size, glm::vec4 white = Hex(0xFFFFFF),
         glm::vec4 pupil = Hex(0x1E1A2E)) {
  // Callers pass rough directions such as (0.25, 0.1, 1), and the offsets below multiply `out` by
  // the eye's size, so it needs unit length first.
  out = glm::normalize(out);
  parts.push_back(
      {MeshFactory::Sphere(1.0f, 4, 8, white), kit::Facing(at, out, glm::vec3(size, size * 1.1f, size * 0.7f))});
  // The pupil has to break through the white to be seen. The white reaches 0.7 of the size along
  // `out`, the pupil 0.45 + 0.4 = 0.85; at size 0.065 that is 0.046 against 0.055.
  parts.push_back({MeshFactory::Sphere(1.0f, 4, 8, pupil),
                   kit::Facing(at + out * size * 0.45f, out, glm::vec3(size * 0.6f, size * 0.7f, size * 0.4f))});
  // The sideways shift is the same +x for left and right eyes, not mirrored, so both glints sit on
  // the same side as if lit by one light.
  parts.push_back({MeshFactory::Icosphere(size * 0.22f, 0, Hex(0xFFFFFF)),
                   Trs(at + out * size * 0.75f + glm::vec3(size * 0.2f, size * 0.3f, 0.0f))});
}

// Glowing eye without white: a bright bead.
void Bead(Parts& parts, glm::vec3 at, float size, glm::vec4 color) {
  parts.push_back({MeshFactory::Icosphere(size, 1, color), Trs(at)});
}

// One creature's rig proportions with the meshes for its bones. The two must agree: two leg meshes
// per leg pair and one tail mesh per tail segment, because BuildMobLook stops at the shorter list
// and would leave the rest bare. Head and arms may be null, which means no renderer for them,
// while the body is used without a test and has to be set.
struct MobMeshes {
  engine::CreatureProportions rig;
  MeshPtr body, head, armL, armR;
  std::vector<MeshPtr> legs;  // in the rig's leg order: pair 0 left, pair 0 right, pair 1 left...
  std::vector<MeshPtr> tail;  // root segment first
};

// Builds a leg mesh for the right side and its mirror for the left, per pair.
void LegPairs(MobMeshes& m, const std::vector<Mesh>& rightLegs) {
  // The left leg goes in before the right to keep the rig's order. Three meshes from the beetle
  // become six entries, with index 4 the left leg of the last pair.
  for (const Mesh& right : rightLegs) {
    m.legs.push_back(kit::Share(Mirrored(right)));
    m.legs.push_back(kit::Share(right));
  }
}

MobMeshes Slime() {
  MobMeshes m;
  // The drop below reaches down to -0.28, half of this height of 0.56, so its flat base meets the
  // lower end of the body.
  m.rig.bodySize = {0.7f, 0.56f, 0.7f};
  m.rig.legPairs = 0;
  m.rig.headSize = 0.3f;
  const glm::vec4 goo = Hex(0x7BE05A), deep = Hex(0x3FAF3A);
  // A gumdrop with a curl on top; the face lives on the body so it never slides off the goo.
  Mesh drop = kit::Lathe({{0.0f, -0.28f, goo},
                          {0.3f, -0.28f, goo},
                          {0.36f, -0.2f, goo},
                          {0.37f, -0.08f, goo},
                          {0.33f, 0.05f, goo},
                          {0.24f, 0.16f, goo},
                          {0.12f, 0.24f, goo},
                          {0.0f, 0.27f, goo}},
                         12);
  // Done before the curl and the face join the list, so the shading from dark base to light top
  // touches the drop alone.
  MeshFactory::Gradient(drop, Tone(deep, -0.1f), Tone(goo, 0.25f));
  Parts parts{{drop, glm::mat4(1.0f)}};
  parts.push_back(Horn({0.0f, 0.24f, 0.0f}, {0.0f, 0.36f, -0.07f}, 0.06f, Tone(goo, 0.2f), Tone(goo, 0.35f), 6));
  parts.push_back({MeshFactory::Sphere(1.0f, 3, 6, Hex(0xE8FFD8)),
                   Trs({-0.17f, 0.12f, 0.2f}, {-35.0f, -30.0f, 0.0f}, {0.07f, 0.035f, 0.03f})});
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    // The eye centres lie about 0.33 from the axis, close to the drop's own radius at that height,
    // so the eyeballs are roughly half sunk into the goo.
    Eye(parts, {0.11f * sx, 0.02f, 0.31f}, {0.25f * sx, 0.1f, 1.0f}, 0.065f);
  }
  parts.push_back(
      {MeshFactory::Sphere(1.0f, 3, 8, Hex(0x2A5A22)), Trs({0.0f, -0.08f, 0.335f}, {}, {0.05f, 0.025f, 0.02f})});
  m.body = kit::Build(parts);
  return m;
}

MobMeshes Beetle() {
  MobMeshes m;
  m.rig.bodySize = {0.56f, 0.3f, 0.68f};
  m.rig.legPairs = 3;
  m.rig.legLength = 0.17f;
  const glm::vec4 shell = Hex(0x2FC4B2), under = Hex(0x1F2A44), gold = Hex(0xFFCC33);
  Parts body;
  body.push_back({MeshFactory::Icosphere(1.0f, 1, under), Trs({0.0f, -0.04f, 0.0f}, {}, {0.26f, 0.12f, 0.33f})});
  for (int side : {-1, 1}) {
    // Two wing cases meeting along the back.
    Mesh half = kit::Lathe({{0.0f, 0.0f, shell},
                            {0.2f, 0.0f, shell},
                            {0.19f, 0.08f, shell},
                            {0.15f, 0.15f, shell},
                            {0.08f, 0.2f, shell},
                            {0.0f, 0.215f, shell}},
                           10, 0.5f);
    MeshFactory::Gradient(half, Tone(shell, -0.25f), Tone(shell, 0.3f));
    body.push_back({half, Trs({0.1f * static_cast<float>(side), -0.06f, -0.03f}, {}, {0.72f, 1.0f, 1.65f})});
    for (const glm::vec3& spot : {glm::vec3(0.11f, 0.13f, 0.08f), glm::vec3(0.14f, 0.1f, -0.14f)}) {
      glm::vec3 s = spot;
      // The copy is mirrored because the list entry is const. The facing below is worked out from
      // the mirrored x, so spots lean outward on both sides.
      s.x *= static_cast<float>(side);
      body.push_back({MeshFactory::Sphere(1.0f, 3, 6, Hex(0xC8FFF4)),
                      kit::Facing(s, glm::vec3(s.x * 2.0f, 1.0f, s.z * 0.5f), {0.035f, 0.035f, 0.02f})});
    }
  }
  m.body = kit::Build(body);

  Parts head;
  head.push_back({MeshFactory::Icosphere(1.0f, 1, under), Trs({0.0f, -0.03f, 0.04f}, {}, {0.14f, 0.11f, 0.12f})});
  head.push_back(Horn({0.0f, 0.02f, 0.12f}, {0.0f, 0.2f, 0.2f}, 0.04f, gold, Tone(gold, 0.4f), 6));
  // Starts at y 0.15, short of the first horn's point at 0.2, and leans back, so the two cones
  // overlap and read as one hooked horn.
  head.push_back(Horn({0.0f, 0.15f, 0.17f}, {0.0f, 0.24f, 0.1f}, 0.022f, Tone(gold, 0.3f), Tone(gold, 0.5f), 5));
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    Eye(head, {0.08f * sx, 0.02f, 0.12f}, {0.7f * sx, 0.2f, 1.0f}, 0.04f);
    head.push_back(Horn({0.05f * sx, 0.06f, 0.1f}, {0.1f * sx, 0.16f, 0.2f}, 0.008f, under, under, 4));
  }
  m.head = kit::Build(head);

  std::vector<Mesh> legs;
  for (int pair = 0; pair < 3; ++pair) {
    // Spreads the legs fore and aft: 0.08, 0 and -0.08 for pairs 0, 1 and 2, with the feet 1.6
    // times as far out, at 0.128, 0 and -0.128. With its round end a foot reaches 0.178 down,
    // close to the rig's leg length of 0.17.
    const float swing = 0.08f * static_cast<float>(1 - pair);
    legs.push_back(MeshFactory::Merge({Limb({0.0f, 0.0f, 0.0f}, {0.13f, 0.05f, swing}, 0.022f, under),
                                       Limb({0.13f, 0.05f, swing}, {0.17f, -0.16f, swing * 1.6f}, 0.018f, under)}));
  }
  LegPairs(m, legs);
  return m;
}

MobMeshes Bat() {
  MobMeshes m;
  m.rig.bodySize = {0.34f, 0.34f, 0.3f};
  m.rig.legPairs = 1;
  m.rig.legLength = 0.42f;  // hovering: only tiny feet dangle below
  m.rig.arms = true;
  const glm::vec4 fur = Hex(0x7A55B8), belly = Hex(0xC4A8F0), wing = Hex(0x4A3475), ear = Hex(0xFF9AC8);
  Parts body;
  Mesh ball = MeshFactory::Icosphere(0.19f, 2, fur);
  MeshFactory::Gradient(ball, Tone(fur, -0.2f), Tone(fur, 0.15f));
  body.push_back({ball, glm::mat4(1.0f)});
  body.push_back({MeshFactory::Sphere(1.0f, 4, 8, belly), Trs({0.0f, -0.04f, 0.12f}, {}, {0.12f, 0.12f, 0.08f})});
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    body.push_back(Horn({0.1f * sx, 0.13f, -0.01f}, {0.16f * sx, 0.32f, -0.03f}, 0.065f, fur, Tone(fur, 0.1f), 4));
    // The pink inner ear is thinner and set 0.03 to 0.04 further forward than the fur cone around
    // it, otherwise it would vanish inside.
    body.push_back(Horn({0.105f * sx, 0.15f, 0.02f}, {0.155f * sx, 0.29f, 0.01f}, 0.035f, ear, ear, 4));
    Eye(body, {0.075f * sx, 0.05f, 0.16f}, {0.35f * sx, 0.1f, 1.0f}, 0.05f);
    body.push_back(
        Horn({0.03f * sx, -0.035f, 0.175f}, {0.03f * sx, -0.085f, 0.17f}, 0.012f, Hex(0xFFFFFF), Hex(0xFFFFFF), 4));
  }
  m.body = kit::Build(body);
  // The ears, eyes and fangs were merged into the body above, so there is no head mesh to hang.
  m.head = nullptr;

  // Wings hang off the arms: a bony leading edge with a scalloped membrane trailing back.
  Mesh rightWing = MeshFactory::Merge({
      {Slab({{0.0f, 0.03f}, {0.2f, 0.05f}, {0.2f, -0.12f}, {0.05f, -0.09f}}, 0.016f, wing), glm::mat4(1.0f)},
      {Slab({{0.2f, 0.05f}, {0.36f, 0.02f}, {0.3f, -0.12f}, {0.2f, -0.12f}}, 0.016f, wing), glm::mat4(1.0f)},
      {Slab({{0.36f, 0.02f}, {0.44f, -0.03f}, {0.3f, -0.12f}}, 0.016f, wing), glm::mat4(1.0f)},
      Limb({0.0f, 0.0f, 0.04f}, {0.2f, 0.0f, 0.055f}, 0.018f, fur),
      Limb({0.2f, 0.0f, 0.055f}, {0.44f, 0.0f, -0.03f}, 0.014f, fur),
  });
  // Modelled outward along +x from the shoulder, as the right arm needs it; the mirrored copy
  // reaches the same 0.44 towards -x. Both are shown just because `rig.arms` is on.
  m.armR = kit::Share(rightWing);
  m.armL = kit::Share(Mirrored(rightWing));
  // The foot ends 0.08 below its bone while the rig's leg is 0.42 long, which leaves about 0.34 of
  // air beneath it.
  Mesh foot = MeshFactory::Merge({Limb({0.0f, 0.02f, 0.0f}, {0.0f, -0.06f, 0.0f}, 0.02f, Tone(fur, -0.3f))});
  LegPairs(m, {foot});
  return m;
}

MobMeshes Golem() {
  MobMeshes m;
  m.rig.bodySize = {0.62f, 0.52f, 0.44f};
  m.rig.legPairs = 1;
  m.rig.legLength = 0.3f;
  m.rig.arms = true;
  const glm::vec4 stone = Hex(0xA7B0BC), dark = Hex(0x76808E), moss = Hex(0x6CC24A), glow = Hex(0x5FF2FF);
  Parts body;
  // The second size is the upper end, so the torso widens from 0.5 at the hips to 0.64 at the
  // shoulders.
  Mesh torso = kit::Frustum({0.5f, 0.36f}, {0.64f, 0.44f}, 0.52f, stone);
  kit::Jitter(torso, glm::vec3(0.02f), 11);
  kit::FacetTint(torso, 0.12f, 3);
  body.push_back({torso, glm::mat4(1.0f)});
  Mesh cap = kit::Frustum({0.56f, 0.4f}, {0.4f, 0.28f}, 0.08f, moss);
  kit::Jitter(cap, glm::vec3(0.015f), 5);
  // The moss spans y 0.25 to 0.33 and the torso ends at 0.26, so the cap sinks in by 0.01 and does
  // not hover on the stone.
  body.push_back({cap, Trs({0.0f, 0.29f, -0.02f})});
  body.push_back(
      {kit::Gem(0.06f, 0.06f, 0.06f, 4, glow), Trs({0.0f, 0.04f, 0.225f}, {90.0f, 45.0f, 0.0f}, {1, 1, 0.4f})});
  for (int side : {-1, 1}) {
    Mesh rock = MeshFactory::Icosphere(0.09f, 0, dark);
    // Gives 19 on the left and 21 on the right, so the two shoulder rocks are roughened
    // differently and do not look like copies.
    kit::Jitter(rock, glm::vec3(0.015f), static_cast<std::uint32_t>(20 + side));
    body.push_back({rock, Trs({0.3f * static_cast<float>(side), 0.22f, 0.0f})});
  }
  m.body = kit::Build(body);

  Parts head;
  Mesh block = kit::Frustum({0.26f, 0.22f}, {0.22f, 0.18f}, 0.2f, stone);
  kit::Jitter(block, glm::vec3(0.012f), 7);
  kit::FacetTint(block, 0.1f, 9);
  head.push_back({block, Trs({0.0f, 0.2f, -0.06f})});
  for (int side : {-1, 1}) {
    Bead(head, {0.06f * static_cast<float>(side), 0.21f, 0.055f}, 0.03f, glow);
  }
  head.push_back({MeshFactory::Box({0.22f, 0.03f, 0.06f}, dark), Trs({0.0f, 0.27f, 0.02f})});  // heavy brow
  m.head = kit::Build(head);

  Parts arm;
  Mesh upper = MeshFactory::Icosphere(0.1f, 1, stone);
  kit::Jitter(upper, glm::vec3(0.015f), 31);
  arm.push_back({upper, Trs({0.06f, -0.04f, 0.0f})});
  Mesh fist = MeshFactory::Icosphere(0.13f, 1, dark);
  kit::Jitter(fist, glm::vec3(0.02f), 33);
  kit::FacetTint(fist, 0.1f, 4);
  arm.push_back({fist, Trs({0.1f, -0.28f, 0.02f})});
  arm.push_back(Limb({0.07f, -0.06f, 0.0f}, {0.1f, -0.22f, 0.02f}, 0.07f, stone));
  arm.push_back({MeshFactory::Box({0.1f, 0.03f, 0.1f}, moss), Trs({0.06f, 0.05f, 0.0f})});
  // Kept as a plain mesh first because Mirrored needs one to make the left arm from; both arms
  // then come from the same roughened stones.
  const Mesh armMesh = MeshFactory::Merge(arm);
  m.armR = kit::Share(armMesh);
  m.armL = kit::Share(Mirrored(armMesh));

  // Centred at -0.15 with a height of 0.3, the leg spans 0 to -0.3, exactly the rig's leg length.
  // The foot slab ends at the same -0.3, so the golem stands flat on the ground.
  Mesh leg = kit::Frustum({0.19f, 0.21f}, {0.16f, 0.16f}, 0.3f, dark);
  kit::Jitter(leg, glm::vec3(0.012f), 41);
  LegPairs(
      m,
      {MeshFactory::Merge({{leg, Trs({0.0f, -0.15f, 0.0f})},
                           {kit::Frustum({0.22f, 0.26f}, {0.2f, 0.22f}, 0.06f, stone), Trs({0.0f, -0.27f, 0.02f})}})});
  return m;
}

MobMeshes Mushroom() {
  MobMeshes m;
  m.rig.bodySize = {0.32f, 0.36f, 0.3f};
  m.rig.legPairs = 1;
  m.rig.legLength = 0.1f;
  const glm::vec4 stem = Hex(0xFFF0D6), cap = Hex(0xFF4D4D), spot = Hex(0xFFFFFF);
  Parts body;
  body.push_back({kit::Lathe({{0.0f, -0.18f, stem},
                              {0.14f, -0.18f, stem},
                              {0.16f, -0.08f, stem},
                              {0.155f, 0.06f, stem},
                              {0.13f, 0.2f, stem},
                              {0.0f, 0.2f, stem}},
                             10),
                  glm::mat4(1.0f)});
  // The cap overhangs the stem only a little, so the face still shows from the high camera.
  Mesh hat = kit::Lathe({{0.0f, 0.17f, Tone(cap, -0.3f)},
                         {0.27f, 0.17f, cap},
                         {0.285f, 0.22f, cap},
                         {0.26f, 0.33f, cap},
                         {0.19f, 0.42f, cap},
                         {0.09f, 0.47f, cap},
                         {0.0f, 0.48f, cap}},
                        12);
  // The underside of the cap at 0.17 lies below the stem's top at 0.2, so the two overlap and show
  // no gap.
  body.push_back({hat, glm::mat4(1.0f)});
  // A dot on the cap in degrees: azimuth runs from +z (the front) towards +x, elevation up from
  // the horizontal. `size` is the dot's radius.
  struct Spot {
    float azimuth, elevation, size;
  };
  for (const Spot& s : {Spot{0, 80, 0.07f}, Spot{30, 35, 0.055f}, Spot{150, 40, 0.06f}, Spot{-100, 38, 0.06f},
                        Spot{-30, 28, 0.045f}, Spot{90, 30, 0.05f}, Spot{-160, 30, 0.05f}}) {
    const float a = glm::radians(s.azimuth), e = glm::radians(s.elevation);
    // Spherical angles to a unit direction. Azimuth 90 and elevation 30 give (0.87, 0.5, 0), which
    // the scaling below places at about (0.24, 0.32, 0), on the cap's right side.
    const glm::vec3 dir(std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e));
    // On the cap's dome, roughly an ellipsoid 0.27 wide and 0.31 tall around (0, 0.17, 0).
    const glm::vec3 at = glm::vec3(0.0f, 0.17f, 0.0f) + dir * glm::vec3(0.272f, 0.3f, 0.272f);
    // The unit sphere is pressed to 0.025 along its facing and becomes a flat dot. Raising y by
    // 1.3 tilts the dots a little further up than their direction from the centre.
    body.push_back({MeshFactory::Sphere(1.0f, 3, 8, spot),
                    kit::Facing(at, dir * glm::vec3(1.0f, 1.3f, 1.0f), {s.size, s.size, 0.025f})});
  }
  m.body = kit::Build(body);

  Parts face;
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    Eye(face, {0.06f * sx, -0.06f, 0.0f}, {0.3f * sx, 0.1f, 1.0f}, 0.046f);
    face.push_back({MeshFactory::Sphere(1.0f, 3, 6, Hex(0xFFA3A3)),
                    Trs({0.105f * sx, -0.12f, -0.03f}, {0.0f, 35.0f * sx, 0.0f}, {0.03f, 0.016f, 0.015f})});
  }
  face.push_back(
      {MeshFactory::Sphere(1.0f, 3, 6, Hex(0x8A3A2A)), Trs({0.0f, -0.13f, 0.0f}, {}, {0.025f, 0.015f, 0.015f})});
  m.head = kit::Build(face);
  // The foot spans 0 to -0.1 below its bone, the rig's whole leg length, so there is no separate
  // shin.
  LegPairs(m, {MeshFactory::Merge({{kit::Frustum({0.09f, 0.12f}, {0.08f, 0.08f}, 0.1f, Tone(stem, -0.15f)),
                                    Trs({0.0f, -0.05f, 0.01f})}})});
  return m;
}

MobMeshes Wolf() {
  MobMeshes m;
  m.rig.bodySize = {0.34f, 0.32f, 0.62f};
  m.rig.legPairs = 2;
  m.rig.legLength = 0.28f;
  m.rig.tailSegments = 3;
  m.rig.tailLength = 0.33f;
  const glm::vec4 fur = Hex(0x8094BF), light = Hex(0xEEF3FF), dark = Hex(0x4D5A7A);
  Parts body;
  Mesh trunk = MeshFactory::Icosphere(1.0f, 2, fur);
  // The first colour is the lower one, so the belly comes out paler than the back.
  MeshFactory::Gradient(trunk, Tone(fur, 0.35f), Tone(fur, -0.05f));
  body.push_back({trunk, Trs({0.0f, 0.0f, -0.02f}, {}, {0.19f, 0.18f, 0.34f})});
  // Fluffy ruff around the neck.
  Mesh ruff = MeshFactory::Icosphere(1.0f, 1, light);
  body.push_back({ruff, Trs({0.0f, 0.03f, 0.2f}, {-20.0f, 0.0f, 0.0f}, {0.18f, 0.17f, 0.13f})});
  for (int k = 0; k < 3; ++k) {
    // Three spikes in a row along the spine, 0.12 apart and leaning 0.07 backwards: the last has
    // its base at z -0.29 and its point at -0.36.
    body.push_back(Horn({0.0f, 0.13f, -0.05f - 0.12f * static_cast<float>(k)},
                        {0.0f, 0.22f, -0.12f - 0.12f * static_cast<float>(k)}, 0.045f, fur, dark, 4));
  }
  m.body = kit::Build(body);

  Parts head;
  Mesh skull = MeshFactory::Icosphere(1.0f, 1, fur);
  head.push_back({skull, Trs({0.0f, 0.08f, 0.02f}, {}, {0.14f, 0.13f, 0.13f})});
  head.push_back({kit::Frustum({0.13f, 0.14f}, {0.09f, 0.1f}, 0.09f, light), Trs({0.0f, 0.03f, 0.15f}, {90.0f, 0, 0})});
  // The muzzle ends at z 0.195 and this ball begins at 0.192, so the nose just touches its front.
  head.push_back({MeshFactory::Icosphere(0.028f, 1, Hex(0x22222E)), Trs({0.0f, 0.06f, 0.22f})});
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    head.push_back(Horn({0.08f * sx, 0.16f, -0.01f}, {0.11f * sx, 0.3f, -0.04f}, 0.055f, fur, dark, 4));
    head.push_back(
        Horn({0.08f * sx, 0.165f, 0.005f}, {0.105f * sx, 0.27f, -0.02f}, 0.028f, Hex(0xFFB3C8), Hex(0xFFB3C8), 4));
    Eye(head, {0.065f * sx, 0.12f, 0.1f}, {0.4f * sx, 0.1f, 1.0f}, 0.034f, Hex(0xFFF4B0), Hex(0x1E1A2E));
    head.push_back(
        Horn({0.03f * sx, -0.01f, 0.19f}, {0.03f * sx, -0.05f, 0.19f}, 0.012f, Hex(0xFFFFFF), Hex(0xFFFFFF), 4));
  }
  m.head = kit::Build(head);

  Mesh leg =
      MeshFactory::Merge({Limb({0.0f, 0.02f, 0.0f}, {0.0f, -0.24f, 0.0f}, 0.045f, fur),
                          {MeshFactory::Icosphere(0.055f, 1, light), Trs({0.0f, -0.25f, 0.02f}, {}, {1, 0.7f, 1.2f})}});
  // One shape serves the front and hind pairs, since the bones set where a leg stands. It is
  // listed twice because LegPairs adds one left and one right mesh per entry.
  LegPairs(m, {leg, leg});
  // A tail of 0.33 over three segments gives 0.11 to each, but a puff is about twice as long, so
  // neighbours overlap and the tail shows no breaks when it bends. The radius grows from 0.07 to
  // 0.11 towards the pale tip.
  for (int k = 0; k < 3; ++k) {
    const float r = 0.07f + 0.02f * static_cast<float>(k);
    Mesh puff = MeshFactory::Icosphere(1.0f, 1, k == 2 ? light : fur);
    m.tail.push_back(kit::Build({{puff, Trs({0.0f, 0.02f, -0.06f}, {-20.0f, 0, 0}, {r, r, 0.11f})}}));
  }
  return m;
}

MobMeshes Spider() {
  MobMeshes m;
  m.rig.bodySize = {0.4f, 0.26f, 0.46f};
  m.rig.legPairs = 4;
  m.rig.legLength = 0.2f;
  const glm::vec4 shell = Hex(0x54468C), mark = Hex(0xFFA030), leg = Hex(0x3A3064), eye = Hex(0xFF3B5C);
  Parts body;
  Mesh abdomen = MeshFactory::Icosphere(1.0f, 2, shell);
  MeshFactory::Gradient(abdomen, Tone(shell, -0.3f), Tone(shell, 0.15f));
  body.push_back({abdomen, Trs({0.0f, 0.09f, -0.17f}, {-15.0f, 0, 0}, {0.24f, 0.21f, 0.26f})});
  body.push_back({MeshFactory::Icosphere(1.0f, 1, shell), Trs({0.0f, 0.0f, 0.08f}, {}, {0.14f, 0.11f, 0.14f})});
  // An hourglass of two gems on the back.
  body.push_back(
      {kit::Gem(0.06f, 0.05f, 0.05f, 4, mark), Trs({0.0f, 0.285f, -0.13f}, {-75.0f, 45.0f, 0.0f}, {1, 1, 0.3f})});
  body.push_back(
      {kit::Gem(0.05f, 0.045f, 0.045f, 4, mark), Trs({0.0f, 0.24f, -0.28f}, {-45.0f, 45.0f, 0.0f}, {1, 1, 0.3f})});
  m.body = kit::Build(body);

  Parts head;
  // The size is chosen by depth alone: the pair at z 0.1 passes the 0.09 test and gets 0.03, the
  // other four get 0.022. Moving an eye forward past that limit would enlarge it too.
  for (const glm::vec3& e :
       {glm::vec3(0.045f, 0.04f, 0.1f), glm::vec3(-0.045f, 0.04f, 0.1f), glm::vec3(0.09f, 0.07f, 0.06f),
        glm::vec3(-0.09f, 0.07f, 0.06f), glm::vec3(0.025f, 0.1f, 0.08f), glm::vec3(-0.025f, 0.1f, 0.08f)}) {
    // The middle pair are the big ones.
    Bead(head, e, e.z > 0.09f ? 0.03f : 0.022f, eye);
  }
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    head.push_back(
        Horn({0.035f * sx, -0.03f, 0.08f}, {0.02f * sx, -0.1f, 0.12f}, 0.018f, Hex(0xD8D0FF), Hex(0xFFFFFF), 4));
  }
  m.head = kit::Build(head);

  std::vector<Mesh> legs;
  for (int pair = 0; pair < 4; ++pair) {
    // Front legs reach forward, back legs back; knees stand up above the body.
    const float fz = 0.16f * (1.5f - static_cast<float>(pair));
    // `fz` is 0.24, 0.08, -0.08 and -0.24 from the front pair to the back, and the knee goes half
    // as far. The foot lies 0.2 below the bone, the rig's leg length, while the knee rises 0.17
    // above it.
    const glm::vec3 knee(0.17f, 0.17f, fz * 0.5f), foot(0.3f, -0.2f, fz);
    // The bead at the knee is thicker than both limbs, so it covers the joint where they meet at
    // an angle.
    legs.push_back(MeshFactory::Merge({Limb({0.0f, 0.0f, 0.0f}, knee, 0.022f, leg),
                                       Limb(knee, foot, 0.017f, leg),
                                       {MeshFactory::Icosphere(0.026f, 0, mark), Trs(knee)}}));
  }
  LegPairs(m, legs);
  return m;
}

MobMeshes Imp() {
  MobMeshes m;
  m.rig.bodySize = {0.3f, 0.32f, 0.26f};
  m.rig.legPairs = 1;
  m.rig.legLength = 0.22f;
  m.rig.arms = true;
  m.rig.tailSegments = 4;
  m.rig.tailLength = 0.3f;
  const glm::vec4 skin = Hex(0xE8413A), belly = Hex(0xFF9A7A), horn = Hex(0xFFE066), wing = Hex(0x5B2A7A);
  Parts body;
  body.push_back({kit::Lathe({{0.0f, -0.16f, skin},
                              {0.12f, -0.16f, skin},
                              {0.15f, -0.06f, skin},
                              {0.13f, 0.08f, skin},
                              {0.08f, 0.16f, skin},
                              {0.0f, 0.17f, skin}},
                             10),
                  glm::mat4(1.0f)});
  body.push_back({MeshFactory::Sphere(1.0f, 4, 8, belly), Trs({0.0f, -0.05f, 0.1f}, {}, {0.09f, 0.09f, 0.05f})});
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    // Little bat wings on the back.
    Mesh w = Slab({{0.0f, 0.0f}, {0.22f, 0.12f}, {0.24f, -0.04f}, {0.12f, -0.08f}}, 0.014f, wing);
    // The plate lies flat, so it is first turned 70° about z to stand up, then tipped and moved
    // onto the back. The left one is mirrored before its turn of -70°, which makes the pair
    // symmetrical: both rise outward.
    body.push_back(
        {side > 0 ? w : Mirrored(w), Trs({0.04f * sx, 0.08f, -0.1f}, {-20.0f, 0.0f, 0.0f}) *
                                         glm::rotate(glm::mat4(1.0f), glm::radians(70.0f * sx), glm::vec3(0, 0, 1))});
  }
  m.body = kit::Build(body);

  Parts head;
  Mesh skull = MeshFactory::Icosphere(1.0f, 2, skin);
  head.push_back({skull, Trs({0.0f, 0.15f, -0.07f}, {}, {0.17f, 0.15f, 0.155f})});
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    head.push_back(Horn({0.08f * sx, 0.26f, -0.08f}, {0.14f * sx, 0.4f, -0.12f}, 0.04f, horn, Tone(horn, 0.3f), 5));
    head.push_back(Horn({0.15f * sx, 0.16f, -0.08f}, {0.25f * sx, 0.2f, -0.1f}, 0.035f, skin, Tone(skin, 0.1f), 4));
    Eye(head, {0.065f * sx, 0.17f, 0.06f}, {0.35f * sx, 0.05f, 1.0f}, 0.045f, Hex(0xFFF07A), Hex(0x2A1020));
  }
  // A cheeky grin with one fang.
  head.push_back(
      {MeshFactory::Sphere(1.0f, 3, 8, Hex(0x5A1020)), Trs({0.0f, 0.08f, 0.07f}, {}, {0.05f, 0.016f, 0.02f})});
  head.push_back(Horn({0.025f, 0.085f, 0.078f}, {0.025f, 0.055f, 0.078f}, 0.01f, Hex(0xFFFFFF), Hex(0xFFFFFF), 4));
  m.head = kit::Build(head);

  const glm::vec4 dark = Tone(skin, -0.35f);
  // The capsule ends inside the hand ball, so the arm runs into the hand without a seam.
  Mesh arm = MeshFactory::Merge({Limb({0.0f, 0.0f, 0.0f}, {0.04f, -0.14f, 0.03f}, 0.03f, skin),
                                 {MeshFactory::Icosphere(0.04f, 1, dark), Trs({0.045f, -0.16f, 0.035f})}});
  m.armR = kit::Share(arm);
  m.armL = kit::Share(Mirrored(arm));
  // The hoof is centred at -0.195 and 0.05 high, so its sole lies at -0.22, the rig's leg length.
  LegPairs(m, {MeshFactory::Merge({Limb({0.0f, 0.0f, 0.0f}, {0.0f, -0.17f, 0.0f}, 0.04f, skin),
                                   {kit::Frustum({0.08f, 0.1f}, {0.06f, 0.07f}, 0.05f, Hex(0x3A1A2A)),
                                    Trs({0.0f, -0.195f, 0.015f})}})});
  // The count and the length repeat the rig above: 0.3 over 4 segments is 0.075 apiece. The radius
  // thins from 0.022 to 0.013, and the last segment, k = 3, carries the pointed tip. A change to
  // `tailSegments` must be made here as well.
  for (int k = 0; k < 4; ++k) {
    Parts seg{Limb({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.075f}, 0.022f - 0.003f * static_cast<float>(k), skin)};
    if (k == 3)
      seg.push_back({kit::Gem(0.05f, 0.06f, 0.02f, 4, dark), Trs({0.0f, 0.0f, -0.09f}, {-90.0f, 0, 0}, {1, 1, 0.35f})});
    m.tail.push_back(kit::Build(seg));
  }
  return m;
}

// The first call builds all eight sets, so the cost falls on the first mob and later calls just
// look one up. The references stay valid until the program ends. The index is not checked here, so
// callers must have wrapped it into range.
const MobMeshes& MobMeshSet(int index) {
  static const std::array<MobMeshes, kMobLookCount> all = {Slime(),    Beetle(), Bat(),    Golem(),
                                                           Mushroom(), Wolf(),   Spider(), Imp()};
  return all[static_cast<std::size_t>(index)];
}

}  // namespace

int MobLookIndex(std::string_view name) {
  for (int i = 0; i < kMobLookCount; ++i) {
    const std::string_view look = kMobNames[static_cast<std::size_t>(i)];
    const bool same =
        look.size() == name.size() && std::equal(look.begin(), look.end(), name.begin(), [](char a, char b) {
          // std::tolower is undefined for negative values, which a plain char can hold for
          // non-ASCII text, hence the casts.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    if (same) return i;
  }
  // Callers need to test for this: BuildMobLook would wrap -1 into range and build a mob that
  // nobody asked for.
  return -1;
}

const char* MobLookName(int index) { return kMobNames[static_cast<std::size_t>(kit::Wrap(index, kMobLookCount))]; }

engine::GameObject& BuildMobLook(engine::Scene& scene, engine::Transform& parent, int index) {
  // A default shared by the looks built here, so one works by itself; MobFactory::MobTemplate
  // swaps in its own controller afterwards.
  static const std::shared_ptr<const engine::AnimatorController> controller = engine::MakeCreatureController();
  const int look = kit::Wrap(index, kMobLookCount);
  const MobMeshes& m = MobMeshSet(look);

  // Named after the wrapped index, so a request for look 9 gives "Mob1".
  engine::GameObject& root = scene.CreateGameObject("Mob" + std::to_string(look), &parent);
  auto& animator = root.AddComponent<engine::Animator>();
  engine::Skeleton rig = engine::BuildCreature(scene, root.transform(), m.rig);
  // A reference into `rig`, so it can be used just until the rig is moved into the animator below.
  const engine::CreatureParts& parts = rig.creature();

  // The body renderer sits on the Body bone itself so a depth-first search meets it first.
  rig.Bone(parts.body)->gameObject().AddComponent<engine::MeshRenderer>().SetMesh(m.body);
  if (m.head) kit::AddRenderer(scene, *rig.Bone(parts.head), "HeadPart", m.head);
  // Needs both a mesh and a bone: a rig without arms has a negative index here, which must not be
  // looked up.
  if (m.armL && parts.leftArm >= 0) kit::AddRenderer(scene, *rig.Bone(parts.leftArm), "ArmPart", m.armL);
  if (m.armR && parts.rightArm >= 0) kit::AddRenderer(scene, *rig.Bone(parts.rightArm), "ArmPart", m.armR);
  // Meshes and bones are matched by position, and the double bound keeps a shorter list on either
  // side from being overrun. The slime has no legs, so the loop does not run.
  for (std::size_t i = 0; i < parts.legs.size() && i < m.legs.size(); ++i) {
    kit::AddRenderer(scene, *rig.Bone(parts.legs[i].bone), "LegPart", m.legs[i]);
  }
  for (std::size_t i = 0; i < parts.tail.size() && i < m.tail.size(); ++i) {
    kit::AddRenderer(scene, *rig.Bone(parts.tail[i]), "TailPart", m.tail[i]);
  }

  // Comes after the last renderer is attached, because the move empties `rig` and `parts` with it.
  animator.SetSkeleton(std::move(rig));
  animator.SetController(controller);
  return root;
}

}  // namespace game

/*
 * Models crates, barrels, vases and crystals from boxes, lathed outlines and spheres, and puts a
 * chosen one into the scene. Props() builds the whole set on first use and keeps it, so
 * BuildPropVisual and CrateMesh hand out shared meshes instead of modelling them again. Colours
 * are baked into the vertices. PropVariantCount decides which kinds are known, and its 3 has to
 * agree with the array sizes in PropSet, because variants are wrapped to that count before the
 * lookup.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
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

// A wooden crate 0.9 on a side: plank body inside a frame of edge beams with a brace on each side.
Mesh Crate(glm::vec4 boards, glm::vec4 beams, glm::vec4 caps, bool braces, bool bands) {
  constexpr float s = 0.9f, beam = 0.1f;
  Parts parts;
  // The body is 0.84 wide inside a 0.9 frame, so the beams stand 0.03 proud of the boards on each
  // side.
  Mesh body = MeshFactory::Box(glm::vec3(s - 0.06f), boards);
  parts.push_back({body, Trs({0.0f, s * 0.5f, 0.0f})});
  // Distance from the crate's centre line to a beam's centre: (0.9 - 0.1) / 2 = 0.4, which puts
  // the beam's outer face exactly at 0.45.
  const float e = (s - beam) * 0.5f;
  // The four sign pairs each place one upright and one beam along x and z, twelve edges in total.
  // The horizontal beams are only 0.7 long so that they end at the uprights instead of running
  // through them.
  for (int a = -1; a <= 1; a += 2) {
    for (int b = -1; b <= 1; b += 2) {
      const float fa = static_cast<float>(a) * e, fb = static_cast<float>(b) * e;
      parts.push_back({MeshFactory::Box({beam, s, beam}, beams), Trs({fa, s * 0.5f, fb})});
      parts.push_back({MeshFactory::Box({s - 2.0f * beam, beam, beam}, beams), Trs({0.0f, s * 0.5f + fa, fb})});
      parts.push_back({MeshFactory::Box({beam, beam, s - 2.0f * beam}, beams), Trs({fa, s * 0.5f + fb, 0.0f})});
    }
  }
  if (braces) {
    // The diagonal of the 0.7 opening is about 0.99; 1.38 instead of the square root of 2 gives
    // 0.966, so the brace stops just short of the corners.
    const float len = (s - 2.0f * beam) * 1.38f;
    for (int side = 0; side < 4; ++side) {
      const float yaw = 90.0f * static_cast<float>(side);
      // The right-hand transform tilts the brace by 45 degrees and moves it out to the front face,
      // then the left-hand one turns it to its side. Its outer face lies at 0.435, in front of the
      // boards at 0.42 but behind the frame at 0.45, so no faces coincide.
      parts.push_back(
          {MeshFactory::Box({len, 0.085f, 0.05f}, beams),
           Trs({0.0f, s * 0.5f, 0.0f}, {0.0f, yaw, 0.0f}) * Trs({0.0f, 0.0f, s * 0.5f - 0.04f}, {0, 0, 45.0f})});
    }
    // The lid's brace, seen from above.
    parts.push_back({MeshFactory::Box({len, 0.05f, 0.085f}, beams), Trs({0.0f, s - 0.04f, 0.0f}, {0.0f, 45.0f, 0.0f})});
  }
  if (bands) {
    // The bands are 0.012 wider than the crate, so they show 0.006 outside the frame on each side.
    for (float y : {0.28f, 0.62f}) {
      parts.push_back({MeshFactory::Box({s + 0.012f, 0.06f, s + 0.012f}, caps), Trs({0.0f, y, 0.0f})});
    }
  }
  // Passing the same colour for caps and beams is how a caller asks for no corner blocks, as the
  // first crate in Props() does.
  if (caps != beams) {
    for (int k = 0; k < 8; ++k) {
      // The bits of k select the corner: k = 5 has bits 0 and 2 set, giving x = 1, y = 0 (bottom)
      // and z = 1.
      const glm::vec3 c((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : 0.0f, (k & 4) ? 1.0f : -1.0f);
      parts.push_back(
          {MeshFactory::Box(glm::vec3(beam + 0.025f), caps), Trs({c.x * e, c.y * (s - beam) + beam * 0.5f, c.z * e})});
    }
  }
  Mesh m = MeshFactory::Merge(parts);
  kit::FacetTint(m, 0.08f, 17);
  return m;
}

// A barrel 1.0 tall, bulging at the middle, with hoops.
Mesh Barrel(glm::vec4 staves, glm::vec4 hoops, glm::vec4 lid, float hoopY0 = 0.16f) {
  // Each ring gives radius, height and colour. The last four run over the rim at 0.98 and down to
  // 0.95, which leaves the lid sunk 0.03 into the barrel.
  std::vector<Ring> rings = {{0.0f, 0.0f, staves},  {0.3f, 0.0f, staves},   {0.36f, 0.25f, staves},
                             {0.38f, 0.5f, staves}, {0.36f, 0.75f, staves}, {0.3f, 0.98f, lid},
                             {0.27f, 0.98f, lid},   {0.27f, 0.95f, lid},    {0.0f, 0.95f, lid}};
  Parts parts{{kit::Lathe(rings, 12), glm::mat4(1.0f)}};
  for (float y : {hoopY0, 1.0f - hoopY0}) {
    // The sine follows the bulge of the staves, 0.3 at the ends and 0.38 in the middle, and 0.012
    // keeps the hoop outside them. At y = 0.16 this gives about 0.35, where the staves are about
    // 0.34. If the stave radii change, this formula must change too.
    const float r = 0.3f + 0.08f * std::sin(3.14159f * y) + 0.012f;
    parts.push_back({kit::Lathe({{0.0f, y - 0.035f, hoops},
                                 {r - 0.01f, y - 0.035f, hoops},
                                 {r, y, hoops},
                                 {r - 0.01f, y + 0.035f, hoops},
                                 {0.0f, y + 0.035f, hoops}},
                                12),
                     glm::mat4(1.0f)});
  }
  Mesh m = MeshFactory::Merge(parts);
  kit::FacetTint(m, 0.1f, 23);
  return m;
}

// The two open vases trace one outline up the outside, over the rim and back down inside to a
// floor in the neck, 0.2 deep for the first and 0.18 for the second. They only look hollow; the
// space below that floor is never modelled. Any variant other than 0 or 1 gives the closed urn.
Mesh Vase(int variant) {
  switch (variant) {
    case 0: {  // Terracotta amphora with a dark band.
      const glm::vec4 clay = Hex(0xE8834A), band = Hex(0x6A2E1E), inside = Hex(0x4A2016);
      Mesh m = kit::Lathe({{0.0f, 0.0f, clay},
                           {0.17f, 0.0f, clay},
                           {0.19f, 0.06f, clay},
                           {0.3f, 0.25f, band},
                           {0.33f, 0.36f, clay},
                           {0.3f, 0.52f, clay},
                           {0.16f, 0.68f, clay},
                           {0.13f, 0.78f, clay},
                           {0.19f, 0.86f, clay},
                           {0.19f, 0.9f, inside},
                           {0.15f, 0.9f, inside},
                           {0.11f, 0.7f, inside},
                           {0.0f, 0.7f, inside}},
                          10);
      Parts parts{{m, glm::mat4(1.0f)}};
      for (int side : {-1, 1}) {
        parts.push_back(
            {MeshFactory::Torus(0.085f, 0.03f, 8, 4, clay),
             Trs({0.18f * static_cast<float>(side), 0.68f, 0.0f}, {90.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.4f})});
      }
      return MeshFactory::Merge(parts);
    }
    case 1: {  // Blue and white porcelain, tall.
      const glm::vec4 white = Hex(0xF4F8FF), blue = Hex(0x3C6FE0), inside = Hex(0x203A7A);
      return kit::Lathe({{0.0f, 0.0f, blue},
                         {0.16f, 0.0f, blue},
                         {0.2f, 0.05f, white},
                         {0.29f, 0.28f, blue},
                         {0.31f, 0.4f, white},
                         {0.28f, 0.6f, blue},
                         {0.18f, 0.8f, white},
                         {0.12f, 0.92f, blue},
                         {0.15f, 1.02f, blue},
                         {0.15f, 1.06f, inside},
                         {0.11f, 1.06f, inside},
                         {0.09f, 0.88f, inside},
                         {0.0f, 0.88f, inside}},
                        12, 0.5f);
    }
    default: {  // Golden urn with a lid knob.
      const glm::vec4 gold = Hex(0xFFC83A), deep = Hex(0xD8901A), gem = Hex(0x2FCF8F);
      Parts parts{{kit::Lathe({{0.0f, 0.0f, deep},
                               {0.2f, 0.0f, deep},
                               {0.16f, 0.08f, gold},
                               {0.3f, 0.3f, gold},
                               {0.32f, 0.45f, deep},
                               {0.26f, 0.62f, gold},
                               {0.18f, 0.7f, gold},
                               {0.22f, 0.74f, deep},
                               {0.0f, 0.82f, gold}},
                              8),
                   glm::mat4(1.0f)}};
      // With radius 0.06 the knob reaches down to 0.80 and so overlaps the lid's tip at 0.82
      // without a gap.
      parts.push_back({MeshFactory::Icosphere(0.06f, 1, gem), Trs({0.0f, 0.86f, 0.0f})});
      for (int k = 0; k < 4; ++k) {
        const float a = glm::radians(45.0f + 90.0f * static_cast<float>(k));
        parts.push_back(
            {MeshFactory::Icosphere(0.04f, 0, gem), Trs({0.31f * std::cos(a), 0.38f, 0.31f * std::sin(a)})});
      }
      return MeshFactory::Merge(parts);
    }
  }
}

// The gems are kept apart from the rock because BuildPropVisual gives only their renderer a glow.
struct CrystalMeshes {
  MeshPtr base, gems;
};

// Builds the rock and its five shards in the gem colour of the variant, which must be 0 to 2
// because it indexes the colour table without a check.
CrystalMeshes Crystal(int variant) {
  static constexpr std::array<std::uint32_t, 3> kGemColors = {0xFF6FD8, 0x4FD8FF, 0x5BEA7A};
  const glm::vec4 gem = Hex(kGemColors[static_cast<std::size_t>(variant)]);
  Mesh rock = MeshFactory::Icosphere(1.0f, 1, Hex(0x8A8FA8));
  kit::Jitter(rock, glm::vec3(0.12f), static_cast<std::uint32_t>(60 + variant));
  // A flat underside so the cluster sits on the ground.
  for (glm::vec3& p : rock.positions) p.y = std::max(p.y, -0.5f);
  // Comes after the jitter and the flattening, so that the facets are made from the final
  // positions.
  kit::Unweld(rock);
  kit::FacetTint(rock, 0.15f, 8);
  Parts gems;
  struct Shard {
    glm::vec3 at;
    glm::vec3 tilt;
    float radius, height;
  };
  const std::array<Shard, 5> shards = {{{{0.0f, 0.1f, 0.0f}, {0, 0, 0}, 0.13f, 0.85f},
                                        {{0.16f, 0.08f, 0.04f}, {10, 0, -28}, 0.09f, 0.5f},
                                        {{-0.14f, 0.08f, 0.08f}, {18, 0, 30}, 0.08f, 0.42f},
                                        {{0.02f, 0.06f, -0.16f}, {-30, 0, 8}, 0.08f, 0.45f},
                                        {{-0.06f, 0.05f, 0.18f}, {32, 0, 10}, 0.06f, 0.3f}}};
  for (std::size_t k = 0; k < shards.size(); ++k) {
    const Shard& s = shards[k];
    // A six-sided column up to three quarters of the height, then a point: the tallest shard, 0.85
    // high, starts to narrow at about 0.64.
    Mesh g =
        kit::Lathe({{0.0f, 0.0f, gem}, {s.radius, 0.0f, gem}, {s.radius, s.height * 0.75f, gem}, {0.0f, s.height, gem}},
                   6, 0.25f * static_cast<float>(k));
    // Applied while the shard still stands upright at its own origin, so its tilt and place in the
    // cluster do not affect the shading.
    MeshFactory::Gradient(g, Tone(gem, -0.35f), Tone(gem, 0.45f));
    gems.push_back({g, Trs(s.at, s.tilt)});
  }
  return {kit::Build({{rock, Trs({0.0f, 0.08f, 0.0f}, {}, {0.3f, 0.14f, 0.28f})}}), kit::Build(gems)};
}

struct PropSet {
  std::array<MeshPtr, 3> crate, barrel, vase;
  std::array<CrystalMeshes, 3> crystal;
};

const PropSet& Props() {
  // A function-local static is initialised once, on the first call, even if several threads arrive
  // together. Later calls return the same set.
  static const PropSet set = [] {
    PropSet p;
    p.crate = {kit::Share(Crate(Hex(0xD9A066), Hex(0x9A6234), Hex(0x9A6234), true, false)),
               kit::Share(Crate(Hex(0xB07A48), Hex(0x6E4526), Hex(0x9AA6B4), false, true)),
               kit::Share(Crate(Hex(0x3EC5B0), Hex(0x2A8F86), Hex(0xFFD23F), true, false))};
    p.barrel = {kit::Share(Barrel(Hex(0xC98A4F), Hex(0x6F7884), Hex(0xA86E3C))),
                kit::Share(Barrel(Hex(0xE84A3A), Hex(0xFFF2D8), Hex(0xC0392B), 0.3f)),
                kit::Share(Barrel(Hex(0x5FBF5A), Hex(0xFFC83A), Hex(0x3F9A45)))};
    p.vase = {kit::Share(Vase(0)), kit::Share(Vase(1)), kit::Share(Vase(2))};
    p.crystal = {Crystal(0), Crystal(1), Crystal(2)};
    return p;
  }();
  return set;
}

}  // namespace

namespace kit {
MeshPtr CrateMesh(int variant) { return Props().crate[static_cast<std::size_t>(Wrap(variant, 3))]; }
}  // namespace kit

// A result of 0 doubles as the sign for an unknown kind, which BuildPropVisual relies on before it
// wraps the variant.
int PropVariantCount(const std::string& kind) {
  return kind == "crate" || kind == "barrel" || kind == "vase" || kind == "crystal" ? 3 : 0;
}

// Adds one look under the parent and returns it active; PropFactory hides it afterwards. The
// object is named after kind and wrapped variant, such as "barrel1".
engine::GameObject& BuildPropVisual(engine::Scene& scene, engine::Transform& parent, const std::string& kind,
                                    int variant) {
  std::string k = kind;
  if (PropVariantCount(k) == 0) {
    engine::Log::Warning("unknown prop kind '" + kind + "', drawn as a crate");
    k = "crate";
  }
  const auto v = static_cast<std::size_t>(kit::Wrap(variant, PropVariantCount(k)));
  const PropSet& p = Props();
  engine::GameObject& root = scene.CreateGameObject(k + std::to_string(v), &parent);
  auto& renderer = root.AddComponent<engine::MeshRenderer>();
  if (k == "crystal") {
    renderer.SetMesh(p.crystal[v].base);
    auto& gems = kit::AddRenderer(scene, root.transform(), "Gems", p.crystal[v].gems);
    engine::MaterialPropertyBlock glow;
    // A faint inner light in the gem's own colour (strength already in the colour).
    glow.SetColor("_Emission", glm::vec4(glm::vec3(gems.mesh->colors.front()) * 0.3f, 1.0f));
    gems.SetPropertyBlock(glow);
  } else {
    renderer.SetMesh(k == "barrel" ? p.barrel[v] : k == "vase" ? p.vase[v] : p.crate[v]);
  }
  return root;
}

}  // namespace game

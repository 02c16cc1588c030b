#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
using kit::Tone;
using kit::Trs;

// Every level shares the blade's span so the trail and the Length shape line up with any sword.
constexpr float kBladeStart = 0.055f;
constexpr float kBladeTip = 0.44f;
constexpr float kGuardX = 0.042f;
constexpr float kBroad = 1.35f;
// Stretch of the blade per unit of blend weight (at 100): the whole sword, pommel (about
// -0.115) to tip, grows to 2.2 times its length.
constexpr float kSwordBack = -0.115f;
constexpr float kStretch = 1.2f * (kBladeTip - kSwordBack) / (kBladeTip - kBladeStart);

// A cross-section of the blade at `x`: a diamond with its edges at z ± halfWidth and its ridge
// ± thickness/2 on y, so the flat faces up and down.
struct Station {
  float x;
  float halfWidth;
  float thickness;
  float z = 0.0f;  // wavy blades wander off the axis
};

glm::mat4 AlongX(float x, glm::vec3 scale = glm::vec3(1.0f)) {
  return glm::translate(glm::mat4(1.0f), {x, 0.0f, 0.0f}) *
         glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1.0f), scale);
}

// Lofts the stations into a closed blade ending in a point at `tipX`; edges get `edge`, the
// ridge `core`, so every facet shades from a bright edge into the body.
Mesh Blade(const std::vector<Station>& st, glm::vec4 edge, glm::vec4 core, float tipX = kBladeTip) {
  Mesh m;
  const auto corners = [](const Station& s) {
    // Blades are drawn broader than real ones so they read from the high camera.
    const float w = s.halfWidth * kBroad;
    return std::array<glm::vec3, 4>{glm::vec3(s.x, 0.0f, s.z + w), glm::vec3(s.x, s.thickness * 0.5f, s.z),
                                    glm::vec3(s.x, 0.0f, s.z - w), glm::vec3(s.x, -s.thickness * 0.5f, s.z)};
  };
  const std::array<glm::vec4, 4> tone = {edge, core, edge, core};
  {
    const auto c = corners(st.front());
    const glm::vec3 in(st.front().x + 0.01f, 0.0f, st.front().z);
    kit::Tri(m, c[0], c[1], c[2], tone[0], tone[1], tone[2], in);
    kit::Tri(m, c[0], c[2], c[3], tone[0], tone[2], tone[3], in);
  }
  for (std::size_t i = 0; i + 1 < st.size(); ++i) {
    const auto a = corners(st[i]), b = corners(st[i + 1]);
    const glm::vec3 in((st[i].x + st[i + 1].x) * 0.5f, 0.0f, (st[i].z + st[i + 1].z) * 0.5f);
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      kit::Tri(m, a[k], a[n], b[n], tone[k], tone[n], tone[n], in);
      kit::Tri(m, a[k], b[n], b[k], tone[k], tone[n], tone[k], in);
    }
  }
  const Station& last = st.back();
  const auto c = corners(last);
  const glm::vec3 tip(tipX, 0.0f, last.z);
  const glm::vec3 in(glm::mix(last.x, tipX, 0.25f), 0.0f, last.z);
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    kit::Tri(m, c[k], c[n], tip, tone[k], tone[n], edge, in);
  }
  return m;
}

// How the authored sword changes the drawn one: the blades above are drawn for the default
// reach, so a longer reach stretches every blade point away from the root by the same factor,
// and the Length shape grows the blade as much further as the hit volume grows.
struct BladeScale {
  float length = 1.0f;  // guard-to-tip length over the default's
  float growth = 1.0f;  // the Length shape's stretch over the default's

  static BladeScale Of(const SwordSpec& sword) {
    const SwordSpec base;
    return {sword.reach / base.reach, (sword.grownReach / sword.reach - 1.0f) / (base.grownReach / base.reach - 1.0f)};
  }
};

// Moves blade points beyond the root along +x to `length` times their distance from it; the
// normals are turned to match (a stretch along x tilts them towards the flats).
void StretchBlade(Mesh& blade, float length) {
  if (length == 1.0f) return;
  for (glm::vec3& p : blade.positions) {
    if (p.x > kBladeStart) p.x = kBladeStart + (p.x - kBladeStart) * length;
  }
  for (glm::vec3& n : blade.normals) {
    const glm::vec3 turned(n.x / length, n.y, n.z);
    if (glm::dot(turned, turned) > 0.0f) n = glm::normalize(turned);
  }
}

// The Length shape: blade vertices slide along +x in proportion to their distance from the
// blade's root, so the blade stretches while guard and grip stay put.
void AddLengthShape(Mesh& blade, float growth) {
  Mesh::BlendShape shape{kSwordLengthShape, {}};
  shape.deltaPositions.reserve(blade.VertexCount());
  for (const glm::vec3& p : blade.positions) {
    shape.deltaPositions.emplace_back(std::max(0.0f, p.x - kBladeStart) * kStretch * growth, 0.0f, 0.0f);
  }
  blade.blendShapes.push_back(std::move(shape));
}

// A plain straight blade tapering from `rootHalf` to `tipHalf` before the point.
std::vector<Station> Straight(float rootHalf, float tipHalf, float thickness, float pointStart = 0.36f) {
  return {{kBladeStart, rootHalf, thickness},
          {0.12f, rootHalf * 0.96f, thickness},
          {pointStart, tipHalf, thickness * 0.85f}};
}

void Grip(Parts& parts, float radius, glm::vec4 wrap, glm::vec4 band) {
  parts.push_back({MeshFactory::Cylinder(radius, 0.13f, 6, wrap), AlongX(-0.03f)});
  for (float x : {-0.07f, -0.03f, 0.01f}) {
    parts.push_back({MeshFactory::Torus(radius + 0.001f, 0.0045f, 6, 4, band), AlongX(x)});
  }
}

void Pommel(Parts& parts, float radius, glm::vec4 color, float x = -0.1f) {
  parts.push_back({MeshFactory::Icosphere(radius, 1, color), Trs({x, 0.0f, 0.0f})});
}

void CrossGuard(Parts& parts, float width, glm::vec4 color, glm::vec4 ends, float endRadius) {
  parts.push_back({kit::Frustum({0.03f, width}, {0.03f, width}, 0.035f, color), Trs({kGuardX, 0.0f, 0.0f})});
  for (int side : {-1, 1}) {
    parts.push_back({MeshFactory::Icosphere(endRadius, 1, ends),
                     Trs({kGuardX + 0.004f, 0.0f, 0.5f * width * static_cast<float>(side)})});
  }
}

// A fan of feathers either side of the guard, swept towards the blade.
void Wings(Parts& parts, glm::vec4 color, float span) {
  for (int side : {-1, 1}) {
    const float sz = static_cast<float>(side);
    for (int k = 0; k < 3; ++k) {
      const float kf = static_cast<float>(k);
      const float len = span * (1.0f - 0.22f * kf);
      const float angle = 35.0f + 22.0f * kf;  // from the z axis towards +x
      const glm::vec3 dir(std::sin(glm::radians(angle)), 0.0f, sz * std::cos(glm::radians(angle)));
      Mesh feather = kit::Gem(0.022f, len, 0.01f, 4, Tone(color, 0.15f * kf));
      parts.push_back({feather, kit::Facing(glm::vec3(kGuardX, 0.0f, 0.03f * sz), dir) *
                                    glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                                    glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, 0.45f})});
    }
  }
}

Mesh MakeSword(int level, BladeScale scale) {
  Parts parts;
  Mesh blade, inlay;
  switch (level) {
    case 0: {  // Wood: a chunky training sword.
      const glm::vec4 wood = Hex(0xC8935A), dark = Hex(0x8A5A2E);
      blade = Blade({{kBladeStart, 0.03f, 0.034f}, {0.34f, 0.03f, 0.034f}, {0.40f, 0.022f, 0.03f}}, Hex(0xDDAA70),
                    Hex(0xB07A45));
      parts.push_back({MeshFactory::Box({0.03f, 0.035f, 0.11f}, dark), Trs({kGuardX, 0.0f, 0.0f})});
      Grip(parts, 0.017f, Hex(0xEADBC0), Hex(0xB89B72));
      Pommel(parts, 0.022f, wood);
      break;
    }
    case 1: {  // Bronze: leaf-shaped.
      blade = Blade({{kBladeStart, 0.026f, 0.026f}, {0.2f, 0.036f, 0.026f}, {0.34f, 0.03f, 0.024f}}, Hex(0xF4C27A),
                    Hex(0xB87333));
      parts.push_back(
          {kit::Frustum({0.028f, 0.12f}, {0.028f, 0.09f}, 0.03f, Hex(0xB87333)), Trs({kGuardX, 0.0f, 0.0f})});
      Grip(parts, 0.016f, Hex(0x6B3F22), Hex(0xB87333));
      parts.push_back({MeshFactory::Cylinder(0.026f, 0.014f, 8, Hex(0xCD8A45)), AlongX(-0.1f)});
      break;
    }
    case 2: {  // Iron.
      blade = Blade(Straight(0.03f, 0.026f, 0.022f), Hex(0xE2E6EC), Hex(0x8D96A3));
      CrossGuard(parts, 0.13f, Hex(0x6E7682), Hex(0x6E7682), 0.02f);
      Grip(parts, 0.016f, Hex(0x4A3428), Hex(0x2E2019));
      Pommel(parts, 0.02f, Hex(0x8D96A3));
      break;
    }
    case 3: {  // Steel with a proper cross guard.
      blade = Blade(Straight(0.034f, 0.028f, 0.024f), Hex(0xFFFFFF), Hex(0xAFC0D4));
      // Fuller: a blue-grey stripe down the middle of both flats.
      inlay = Blade({{0.07f, 0.013f, 0.036f}, {0.3f, 0.011f, 0.034f}}, Hex(0x7890B0), Hex(0x7890B0), 0.35f);
      CrossGuard(parts, 0.19f, Hex(0xC9D3DE), Hex(0x3D7BFF), 0.022f);
      Grip(parts, 0.017f, Hex(0x2C4F9E), Hex(0xC9D3DE));
      Pommel(parts, 0.024f, Hex(0xC9D3DE));
      break;
    }
    case 4: {  // Gold.
      blade = Blade(Straight(0.038f, 0.032f, 0.026f), Hex(0xFFF2A8), Hex(0xE8A91F));
      CrossGuard(parts, 0.17f, Hex(0xFFC21A), Hex(0xFFE27A), 0.026f);
      parts.push_back({MeshFactory::Icosphere(0.026f, 1, Hex(0x2F8CFF)), Trs({kGuardX, 0.0f, 0.0f}, {}, {1, 1.2f, 1})});
      Grip(parts, 0.017f, Hex(0xB3262E), Hex(0xFFC21A));
      Pommel(parts, 0.026f, Hex(0xFFC21A));
      break;
    }
    case 5: {  // Ruby: a faceted red blade on a golden swept guard.
      blade =
          Blade({{kBladeStart, 0.03f, 0.03f}, {0.14f, 0.042f, 0.032f}, {0.26f, 0.034f, 0.03f}, {0.36f, 0.03f, 0.026f}},
                Hex(0xFF8A96), Hex(0xC8102E));
      parts.push_back({kit::Frustum({0.03f, 0.11f}, {0.03f, 0.07f}, 0.04f, Hex(0xFFC21A)), Trs({kGuardX, 0.0f, 0.0f})});
      for (int side : {-1, 1}) {
        parts.push_back(
            {kit::Gem(0.018f, 0.08f, 0.01f, 4, Hex(0xFFC21A)),
             kit::Facing({kGuardX, 0.0f, 0.05f * static_cast<float>(side)}, {0.7f, 0.0f, static_cast<float>(side)}) *
                 glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0))});
      }
      Grip(parts, 0.017f, Hex(0x3A1420), Hex(0xFFC21A));
      parts.push_back({kit::Gem(0.03f, 0.03f, 0.03f, 6, Hex(0xE8263B)), Trs({-0.105f, 0.0f, 0.0f}, {0, 0, 90.0f})});
      break;
    }
    case 6: {  // Crystal: a jagged ice-blue shard.
      blade = Blade({{kBladeStart, 0.03f, 0.036f},
                     {0.13f, 0.044f, 0.04f, 0.004f},
                     {0.2f, 0.034f, 0.036f, -0.004f},
                     {0.28f, 0.046f, 0.04f, 0.004f},
                     {0.35f, 0.032f, 0.034f}},
                    Hex(0xE6FDFF), Hex(0x39C9EA));
      parts.push_back({kit::Frustum({0.03f, 0.1f}, {0.03f, 0.08f}, 0.04f, Hex(0xD8E4EE)), Trs({kGuardX, 0.0f, 0.0f})});
      for (int side : {-1, 1}) {
        parts.push_back(
            {kit::Gem(0.02f, 0.07f, 0.012f, 5, Hex(0x8EF0FF)),
             kit::Facing({kGuardX, 0.0f, 0.05f * static_cast<float>(side)}, {0.45f, 0.25f, static_cast<float>(side)}) *
                 glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0))});
      }
      Grip(parts, 0.017f, Hex(0x1E3F7A), Hex(0xD8E4EE));
      parts.push_back({kit::Gem(0.028f, 0.03f, 0.035f, 5, Hex(0x8EF0FF)), Trs({-0.105f, 0.0f, 0.0f}, {0, 0, 90.0f})});
      break;
    }
    case 7: {  // Flame: a wavy blade burning from a yellow core to red edges.
      std::vector<Station> st;
      for (int k = 0; k <= 5; ++k) {
        const float t = static_cast<float>(k) / 5.0f;
        const float wave = (k % 2 == 0 ? 1.0f : -1.0f) * 0.008f * (k == 0 ? 0.0f : 1.0f);
        st.push_back({glm::mix(kBladeStart, 0.37f, t), glm::mix(0.036f, 0.03f, t) + 0.006f * (k % 2 == 0 ? 1.0f : 0.0f),
                      0.028f, wave});
      }
      blade = Blade(st, Hex(0xFF4A1A), Hex(0xFFE45A));
      parts.push_back({kit::Frustum({0.03f, 0.1f}, {0.03f, 0.08f}, 0.04f, Hex(0x3A2A2A)), Trs({kGuardX, 0.0f, 0.0f})});
      for (int side : {-1, 1}) {
        parts.push_back({kit::Gem(0.02f, 0.08f, 0.01f, 5, Hex(0xFF7A1A)),
                         kit::Facing({kGuardX, 0.0f, 0.05f * static_cast<float>(side)},
                                     {0.9f, 0.0f, 0.8f * static_cast<float>(side)}) *
                             glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0))});
      }
      Grip(parts, 0.017f, Hex(0x1E1616), Hex(0xFF7A1A));
      Pommel(parts, 0.026f, Hex(0xFF9A2A));
      break;
    }
    default: {  // Legendary: a broad white-gold blade with a violet core, winged guard and a star gem.
      blade =
          Blade({{kBladeStart, 0.036f, 0.03f}, {0.1f, 0.05f, 0.032f}, {0.3f, 0.044f, 0.03f}, {0.37f, 0.036f, 0.028f}},
                Hex(0xFFF6C8), Hex(0xB58CFF));
      inlay = Blade({{0.075f, 0.014f, 0.045f}, {0.32f, 0.01f, 0.042f}}, Hex(0xFFD23A), Hex(0xFFD23A), 0.37f);
      parts.push_back(
          {kit::Frustum({0.034f, 0.09f}, {0.034f, 0.07f}, 0.045f, Hex(0xFFC21A)), Trs({kGuardX, 0.0f, 0.0f})});
      Wings(parts, Hex(0xFFFFFF), 0.11f);
      parts.push_back({kit::Gem(0.03f, 0.02f, 0.02f, 6, Hex(0x9B4DFF)), Trs({kGuardX, 0.0f, 0.0f})});
      Grip(parts, 0.018f, Hex(0x5B2A9E), Hex(0xFFC21A));
      parts.push_back({kit::Gem(0.032f, 0.035f, 0.035f, 6, Hex(0x9B4DFF)), Trs({-0.108f, 0.0f, 0.0f}, {0, 0, 90.0f})});
      break;
    }
  }
  // The inlay rides on the blade, so it stretches with it.
  if (!inlay.Empty())
    blade = MeshFactory::Merge({{std::move(blade), glm::mat4(1.0f)}, {std::move(inlay), glm::mat4(1.0f)}});
  StretchBlade(blade, scale.length);
  AddLengthShape(blade, scale.growth);
  parts.insert(parts.begin(), {std::move(blade), glm::mat4(1.0f)});
  return MeshFactory::Merge(parts);
}

// One set of meshes per authored sword, made on first use and shared by every fighter.
using SwordSet = std::array<MeshPtr, kSwordLevels>;
const SwordSet& SwordMeshes(const SwordSpec& sword) {
  static std::mutex guard;
  static std::map<std::pair<float, float>, SwordSet> made;
  const std::lock_guard<std::mutex> lock(guard);
  auto [it, fresh] = made.try_emplace({sword.reach, sword.grownReach});
  if (fresh) {
    for (int i = 0; i < kSwordLevels; ++i) it->second[static_cast<std::size_t>(i)] = kit::Share(MakeSword(i, BladeScale::Of(sword)));
  }
  return it->second;
}

// Glow of the magic swords as "_Emission": the glow's colour already scaled by its strength,
// with a full alpha, since the scene collector reads only the colour.
glm::vec4 SwordGlow(int level) {
  const auto glow = [](glm::vec3 c, float strength) { return glm::vec4(c * strength, 1.0f); };
  switch (level) {
    case 6:
      return glow({0.3f, 0.85f, 1.0f}, 0.18f);
    case 7:
      return glow({1.0f, 0.45f, 0.1f}, 0.3f);
    case 8:
      return glow({1.0f, 0.85f, 0.45f}, 0.22f);
    default:
      return glm::vec4(0.0f);
  }
}

}  // namespace

std::shared_ptr<const engine::Mesh> SwordMesh(int level, const SwordSpec& sword) {
  return SwordMeshes(sword)[static_cast<std::size_t>(std::clamp(level, 0, kSwordLevels - 1))];
}

std::shared_ptr<const engine::Mesh> SwordTrailMesh(const SwordSpec& sword) {
  static std::mutex guard;
  static std::map<std::pair<float, float>, MeshPtr> made;
  const std::lock_guard<std::mutex> lock(guard);
  MeshPtr& trail = made[{sword.reach, sword.grownReach}];
  if (!trail) {
    const BladeScale scale = BladeScale::Of(sword);
    Mesh m;
    const glm::vec4 root(1.0f, 1.0f, 1.0f, 0.2f), mid(1.0f, 1.0f, 1.0f, 0.7f), tip(1.0f, 1.0f, 1.0f, 0.9f);
    const glm::vec3 a0(kBladeStart, 0.0f, 0.03f), a1(kBladeStart, 0.0f, -0.03f);
    const glm::vec3 b0(0.37f, 0.0f, 0.03f), b1(0.37f, 0.0f, -0.03f), t(kBladeTip, 0.0f, 0.0f);
    for (const glm::vec3 up : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)}) {
      const glm::vec3 below = glm::vec3(0.2f, 0.0f, 0.0f) - up;
      kit::Tri(m, a0, b0, b1, root, mid, mid, below);
      kit::Tri(m, a0, b1, a1, root, mid, root, below);
      kit::Tri(m, b0, t, b1, mid, tip, mid, below);
    }
    StretchBlade(m, scale.length);
    AddLengthShape(m, scale.growth);
    trail = kit::Share(std::move(m));
  }
  return trail;
}

void BuildSwordVisuals(engine::Scene& scene, engine::Transform& swordsParent, const SwordSpec& sword) {
  for (int level = 0; level < kSwordLevels; ++level) {
    engine::GameObject& go = scene.CreateGameObject("Sword" + std::to_string(level), &swordsParent);
    auto& renderer = go.AddComponent<engine::SkinnedMeshRenderer>();
    renderer.SetMesh(SwordMesh(level, sword));
    const glm::vec4 glow = SwordGlow(level);
    if (glow != glm::vec4(0.0f)) {
      engine::MaterialPropertyBlock block;
      block.SetColor("_Emission", glow);
      renderer.SetPropertyBlock(block);
    }
    go.SetActive(level == 0);
  }
}

}  // namespace game

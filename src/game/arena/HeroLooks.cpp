#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidMotions.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/arena/LookKit.h"
#include "game/arena/Looks.h"

namespace game {
namespace {

using engine::HumanBone;
using engine::Mesh;
using engine::MeshFactory;
using kit::Hex;
using kit::MeshPtr;
using kit::Parts;
using kit::Ring;
using kit::Tone;
using kit::Trs;
using kit::Wrap;

enum class Headwear { SpikyHair, KnightHelm, LeafHood, Buns, Crown, Beanie, HornHood, HornHelm };

// One fighter's wardrobe, sRGB hex colours as an artist would pick them.
struct HeroStyle {
  const char* name;
  Headwear headwear;
  std::uint32_t primary;  // tunic and sleeves: the look's signature colour
  std::uint32_t trim;     // hem, collar, cuffs
  std::uint32_t pants;
  std::uint32_t boots;
  std::uint32_t skin;
  std::uint32_t hair;
  std::uint32_t hat;  // helmet, hood or crown
  std::uint32_t hatTrim;
  std::uint32_t belt;  // 0: no belt
  std::uint32_t cape;  // 0: no cape
  std::uint32_t pads;  // 0: no shoulder pads
  float hemFlare;      // how far the tunic's hem flares out (skirts and robes more)
  float hemDrop;       // how far below the hips the hem reaches
};

constexpr std::array<HeroStyle, kHeroLookCount> kStyles = {{
    {"Blaze", Headwear::SpikyHair, 0xFF8A1F, 0xFFD447, 0x5A3A2A, 0x3D2A22, 0xFFD6B8, 0xFF5A1C, 0xFFD447, 0xFFF1A8,
     0x6B3B1F, 0, 0x8A4A22, 0.0f, 0.0f},
    {"Tide", Headwear::KnightHelm, 0x2E86FF, 0xDFF1FF, 0x24406E, 0x1D2F52, 0xFFD6B8, 0x5A3A22, 0x4DA3FF, 0xE8F6FF, 0,
     0x1B4FAF, 0xCFE3F5, 0.0f, 0.0f},
    {"Sprout", Headwear::LeafHood, 0x4CC94F, 0xB7F06A, 0x6B4A2B, 0x4A3322, 0xF7D1AE, 0x7A4A24, 0x3DB043, 0xB7F06A,
     0x7A4A24, 0, 0, 0.0f, 0.0f},
    {"Blossom", Headwear::Buns, 0xFF79B4, 0xFFFFFF, 0xFFB3D6, 0xE8457F, 0xFFE0CC, 0xFF5AA5, 0xFFFFFF, 0xFFD84A, 0, 0, 0,
     0.05f, 0.02f},
    {"Sunny", Headwear::Crown, 0xFFD22E, 0xFFF6D0, 0x8A5A2B, 0x7A3E1E, 0xFFD6B8, 0xB8642A, 0xFFC21A, 0xE8263B, 0x8A5A2B,
     0xFFF1B8, 0, 0.0f, 0.0f},
    {"Frost", Headwear::Beanie, 0x46DDF0, 0xFFFFFF, 0x2D6E8C, 0x1F4F66, 0xFFE3D3, 0xF0FAFF, 0x46DDF0, 0xFFFFFF, 0, 0, 0,
     0.01f, 0.0f},
    {"Shade", Headwear::HornHood, 0x8A4FE0, 0xC9A6FF, 0x2E2146, 0x231A36, 0x3A2D52, 0x2E2146, 0x7440C8, 0xF2EAFF, 0,
     0x4E2A8E, 0, 0.03f, 0.05f},
    {"Ember", Headwear::HornHelm, 0xE53935, 0xFFB74D, 0x5A2D22, 0x3A2019, 0xFFD2B0, 0xFF6A2A, 0xB8C6D6, 0xFFF3D6,
     0x4A2A1A, 0x8E1C1C, 0xA9B4BF, 0.0f, 0.0f},
}};

// Chibi sizes: a big head on a short body, 0.86 to the crown before any hat.
engine::HumanoidProportions HeroProportions() {
  engine::HumanoidProportions p;
  p.height = 0.86f;
  p.legLength = 0.19f;
  p.ankleHeight = 0.05f;
  p.hipWidth = 0.13f;
  p.shoulderWidth = 0.27f;
  p.armLength = 0.2f;
  p.neckLength = 0.02f;
  p.headSize = 0.32f;
  return p;
}

// Head sphere in the head bone's space.
constexpr glm::vec3 kHeadCentre{0.0f, 0.15f, 0.0f};
constexpr float kHeadRadius = 0.162f;
constexpr glm::vec3 kHeadScale{1.06f, 0.97f, 1.0f};

glm::mat4 RotX(float degrees) { return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1, 0, 0)); }

// Point on the head's surface (lifted by `lift` of the radius) at an azimuth (0 = straight ahead,
// positive to the right) and elevation, plus the outward direction there.
glm::vec3 OnHead(float azimuthDegrees, float elevationDegrees, float lift, glm::vec3* outward = nullptr) {
  const float a = glm::radians(azimuthDegrees), e = glm::radians(elevationDegrees);
  const glm::vec3 d(std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e));
  if (outward) *outward = glm::normalize(d / kHeadScale);
  return kHeadCentre + d * kHeadScale * kHeadRadius * (1.0f + lift);
}

// Closed dome: a hemisphere of `radius` on a flat base at y = 0.
Mesh Dome(float radius, glm::vec4 color, int segments = 16, float squash = 1.0f, int bands = 6) {
  std::vector<Ring> rings{{0.0f, 0.0f, color}};
  for (int k = 0; k <= bands; ++k) {
    const float t = glm::radians(90.0f * static_cast<float>(k) / static_cast<float>(bands));
    rings.push_back({k == bands ? 0.0f : radius * std::cos(t), radius * squash * std::sin(t), color});
  }
  return kit::Lathe(rings, segments, 0.5f);
}

// A cone lying along the part's +z, base at the origin.
Mesh Spike(float radius, float length, glm::vec4 base, glm::vec4 tip, int sides = 5) {
  Mesh cone = MeshFactory::Cone(radius, length, sides);
  MeshFactory::Gradient(cone, base, tip);
  return MeshFactory::Merge({{cone, RotX(90.0f) * Trs({0.0f, length * 0.5f, 0.0f})}});
}

// Hair or helmet cap over the top of the head, centred on it and tilted back so the forehead
// shows. At `scale` >= 1.08 its facets stay clear of the head's corners everywhere.
kit::Part Cap(float scale, float tiltBack, glm::vec4 color, float squash = 1.0f) {
  return {Dome(kHeadRadius * scale, color, 16, squash), Trs(kHeadCentre, {-tiltBack, 0.0f, 0.0f}, kHeadScale)};
}

// A band round the cap's rim (headband, helmet rim, hood edge, beanie brim).
kit::Part RimAround(float scale, float tiltBack, float thickness, glm::vec4 color) {
  return {MeshFactory::Torus(kHeadRadius * scale, thickness, 16, 4, color),
          Trs(kHeadCentre, {-tiltBack, 0.0f, 0.0f}, kHeadScale)};
}

void AddFace(Parts& parts, const HeroStyle& s) {
  const bool glowing = s.headwear == Headwear::HornHood;
  const glm::vec4 eye = glowing ? Hex(0xD8FF4A) : Hex(0x2A2238);
  for (int side : {-1, 1}) {
    const float sx = static_cast<float>(side);
    glm::vec3 out;
    const glm::vec3 at = OnHead((glowing ? 21.0f : 24.0f) * sx, glowing ? -2.0f : -6.0f, -0.02f, &out);
    const glm::vec3 eyeSize = glowing ? glm::vec3(0.04f, 0.028f, 0.03f) : glm::vec3(0.030f, 0.042f, 0.03f);
    parts.push_back({MeshFactory::Sphere(1.0f, 4, 8, eye), kit::Facing(at, out, eyeSize)});
    if (!glowing) {
      // A white glint up and out from each pupil makes the eyes read as eyes at a distance.
      parts.push_back({MeshFactory::Icosphere(0.011f, 0, Hex(0xFFFFFF)),
                       Trs(at + out * 0.024f + glm::vec3(0.008f * sx, 0.014f, 0.0f))});
      glm::vec3 cheekOut;
      const glm::vec3 cheek = OnHead(44.0f * sx, -22.0f, -0.03f, &cheekOut);
      parts.push_back(
          {MeshFactory::Sphere(1.0f, 3, 8, Hex(0xFF8FA0)), kit::Facing(cheek, cheekOut, {0.03f, 0.018f, 0.02f})});
    }
  }
  if (!glowing) {
    glm::vec3 out;
    const glm::vec3 mouth = OnHead(0.0f, -30.0f, -0.02f, &out);
    parts.push_back({MeshFactory::Sphere(1.0f, 3, 6, Hex(0x7A3A3A)), kit::Facing(mouth, out, {0.022f, 0.012f, 0.02f})});
  }
}

void AddHeadwear(Parts& parts, const HeroStyle& s) {
  const glm::vec4 hair = Hex(s.hair), hat = Hex(s.hat), trim = Hex(s.hatTrim);
  switch (s.headwear) {
    case Headwear::SpikyHair: {
      parts.push_back(Cap(1.09f, 22.0f, hair));
      parts.push_back(RimAround(1.06f, 22.0f, 0.02f, hat));  // headband
      const glm::vec4 tip = Hex(0xFFD447);
      struct Tuft {
        float azimuth, elevation, length;
      };
      for (const Tuft& t : {Tuft{0, 62, 0.19f}, Tuft{-45, 42, 0.15f}, Tuft{45, 42, 0.15f}, Tuft{-100, 32, 0.13f},
                            Tuft{100, 32, 0.13f}, Tuft{180, 40, 0.16f}, Tuft{-140, 22, 0.12f}, Tuft{140, 22, 0.12f},
                            Tuft{-18, 30, 0.12f}, Tuft{18, 30, 0.12f}}) {
        glm::vec3 out;
        const glm::vec3 at = OnHead(t.azimuth, t.elevation, 0.0f, &out);
        // Tufts sweep back and up like flames, or hair caught in the wind of the spin.
        const glm::vec3 dir = glm::normalize(out + glm::vec3(0.0f, 0.7f, -0.5f));
        parts.push_back({Spike(0.062f, t.length, hair, tip), kit::Facing(at - out * 0.03f, dir)});
      }
      break;
    }
    case Headwear::KnightHelm: {
      parts.push_back(Cap(1.12f, 14.0f, hat));
      parts.push_back(RimAround(1.11f, 14.0f, 0.022f, trim));
      Mesh fin = kit::Frustum({0.026f, 0.26f}, {0.018f, 0.16f}, 0.09f, trim, {0.0f, -0.04f});
      MeshFactory::Gradient(fin, Tone(hat, 0.3f), glm::vec4(1.0f));
      parts.push_back({fin, Trs(kHeadCentre + glm::vec3(0.0f, 0.19f, -0.02f), {-8.0f, 0.0f, 0.0f})});
      for (int side : {-1, 1}) {
        glm::vec3 out;
        const glm::vec3 at = OnHead(85.0f * static_cast<float>(side), -5.0f, 0.05f, &out);
        parts.push_back({MeshFactory::Cylinder(0.05f, 0.03f, 8, trim), kit::Facing(at, out) * RotX(90.0f)});
      }
      break;
    }
    case Headwear::LeafHood: {
      parts.push_back(Cap(1.16f, 30.0f, hat));
      parts.push_back(RimAround(1.15f, 30.0f, 0.024f, trim));
      // The hood falls down the back of the neck.
      parts.push_back({MeshFactory::Sphere(0.13f, 5, 10, hat), Trs(kHeadCentre + glm::vec3(0.0f, -0.06f, -0.07f))});
      const glm::vec3 top = OnHead(-10.0f, 78.0f, 0.12f);
      parts.push_back({MeshFactory::Cylinder(0.012f, 0.07f, 5, Hex(0x3E8E2E)), Trs(top + glm::vec3(0, 0.03f, 0))});
      for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        Mesh leaf = MeshFactory::Sphere(1.0f, 4, 6, Hex(0x8BE04A));
        MeshFactory::Gradient(leaf, Hex(0x4FB83A), Hex(0xB8F06A));
        parts.push_back(
            {leaf, Trs(top + glm::vec3(0.05f * sx, 0.075f, 0.0f), {0.0f, 0.0f, 28.0f * sx}, {0.06f, 0.014f, 0.032f})});
      }
      break;
    }
    case Headwear::Buns: {
      parts.push_back(Cap(1.09f, 18.0f, hair));
      for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        parts.push_back({MeshFactory::Icosphere(0.078f, 1, hair), Trs(OnHead(68.0f * sx, 46.0f, 0.2f))});
      }
      // A flower pinned to the right bun.
      const glm::vec3 flower = OnHead(44.0f, 36.0f, 0.26f);
      for (int k = 0; k < 5; ++k) {
        const float a = glm::radians(72.0f * static_cast<float>(k));
        parts.push_back({MeshFactory::Icosphere(0.024f, 1, hat),
                         Trs(flower + glm::vec3(std::cos(a), std::sin(a), 0.0f) * 0.026f + glm::vec3(0, 0, 0.02f))});
      }
      parts.push_back({MeshFactory::Icosphere(0.02f, 1, trim), Trs(flower + glm::vec3(0.0f, 0.0f, 0.035f))});
      // Bangs across the forehead.
      for (int k = -2; k <= 2; ++k) {
        glm::vec3 out;
        const glm::vec3 at = OnHead(14.0f * static_cast<float>(k), 32.0f, 0.02f, &out);
        parts.push_back({MeshFactory::Sphere(1.0f, 3, 6, hair), kit::Facing(at, out, {0.04f, 0.03f, 0.03f})});
      }
      break;
    }
    case Headwear::Crown: {
      parts.push_back(Cap(1.09f, 18.0f, hair));
      const glm::vec3 base = kHeadCentre + glm::vec3(0.0f, 0.125f, -0.01f);
      parts.push_back({MeshFactory::Torus(0.1f, 0.022f, 10, 4, hat), Trs(base, {-8.0f, 0.0f, 0.0f}, {1, 1.5f, 1})});
      for (int k = 0; k < 5; ++k) {
        const float a = glm::radians(90.0f + 72.0f * static_cast<float>(k));
        const glm::vec3 at = base + glm::vec3(std::cos(a) * 0.1f, 0.045f - 0.015f * std::sin(a), std::sin(a) * 0.1f);
        parts.push_back({MeshFactory::Cone(0.026f, 0.07f, 4, hat), Trs(at, {-8.0f, 0.0f, 0.0f})});
        parts.push_back({MeshFactory::Icosphere(0.012f, 0, trim), Trs(at + glm::vec3(0, 0.04f, 0))});
      }
      parts.push_back({MeshFactory::Icosphere(0.022f, 1, trim), Trs(base + glm::vec3(0.0f, 0.005f, 0.118f))});
      break;
    }
    case Headwear::Beanie: {
      parts.push_back(Cap(1.12f, 24.0f, hat, 1.15f));
      parts.push_back(RimAround(1.12f, 24.0f, 0.032f, trim));
      parts.push_back({MeshFactory::Icosphere(0.05f, 1, trim), Trs(kHeadCentre + glm::vec3(0.0f, 0.19f, -0.09f))});
      break;
    }
    case Headwear::HornHood: {
      // A ball of cloth set back from the head: where the face pokes out in front is the opening.
      parts.push_back({MeshFactory::Sphere(kHeadRadius * 1.24f, 8, 16, hat),
                       Trs(kHeadCentre + glm::vec3(0.0f, 0.025f, -0.055f), {}, kHeadScale)});
      // The hood's point falls back over the shoulders.
      parts.push_back({Spike(0.08f, 0.16f, hat, Tone(hat, -0.2f), 6),
                       kit::Facing(kHeadCentre + glm::vec3(0.0f, 0.07f, -0.2f), {0.0f, -0.3f, -1.0f})});
      for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        glm::vec3 out;
        const glm::vec3 at = OnHead(40.0f * sx, 52.0f, 0.14f, &out);
        parts.push_back(
            {Spike(0.034f, 0.1f, trim, Tone(trim, -0.15f), 6), kit::Facing(at, {0.45f * sx, 1.0f, -0.15f})});
      }
      break;
    }
    case Headwear::HornHelm: {
      parts.push_back(Cap(1.11f, 12.0f, hat));
      parts.push_back(RimAround(1.1f, 12.0f, 0.024f, Hex(0xFFC83A)));
      parts.push_back({MeshFactory::Icosphere(0.024f, 1, Tone(hat, 0.3f)), Trs(OnHead(0.0f, 62.0f, 0.13f))});
      for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        glm::vec3 out;
        const glm::vec3 at = OnHead(80.0f * sx, 30.0f, 0.05f, &out);
        const glm::vec3 bend = at + glm::vec3(0.095f * sx, 0.045f, 0.0f);
        parts.push_back({Spike(0.045f, 0.115f, trim, trim, 6), kit::Facing(at, {sx, 0.45f, 0.05f})});
        parts.push_back(
            {Spike(0.034f, 0.11f, trim, Tone(trim, -0.1f), 6), kit::Facing(bend, {0.25f * sx, 1.0f, 0.1f})});
      }
      // A braided beard, because vikings.
      Mesh beard = MeshFactory::Icosphere(1.0f, 1, Hex(s.hair));
      parts.push_back({beard, Trs(OnHead(0.0f, -48.0f, 0.02f), {20.0f, 0.0f, 0.0f}, {0.1f, 0.075f, 0.06f})});
      parts.push_back({Spike(0.03f, 0.07f, Hex(s.hair), Tone(Hex(s.hair), -0.2f), 5),
                       kit::Facing(OnHead(0.0f, -62.0f, 0.15f), {0.0f, -1.0f, 0.35f})});
      break;
    }
  }
}

struct HeroMeshes {
  MeshPtr torso, head, upperArm, lowerArm, upperLeg, lowerLeg, cape, scarf;
};

HeroMeshes MakeHeroMeshes(const HeroStyle& s) {
  HeroMeshes m;
  const glm::vec4 primary = Hex(s.primary), trim = Hex(s.trim), skin = Hex(s.skin);
  const engine::HumanoidProportions p = HeroProportions();

  // Torso, in the spine's space (the spine sits 0.028 above the hips).
  {
    const float hemY = -0.1f - s.hemDrop, hemR = 0.135f + s.hemFlare;
    Parts parts;
    parts.push_back({kit::Lathe({{0.0f, hemY, trim},
                                 {hemR, hemY, trim},
                                 {hemR - 0.006f, hemY + 0.035f, primary},
                                 {0.13f, 0.04f, primary},
                                 {0.126f, 0.15f, primary},
                                 {0.105f, 0.215f, trim},
                                 {0.065f, 0.255f, trim},
                                 {0.0f, 0.262f, trim}},
                                10),
                     glm::mat4(1.0f)});
    if (s.belt) {
      const glm::vec4 belt = Hex(s.belt);
      parts.push_back(
          {kit::Lathe({{0.0f, -0.04f, belt}, {0.138f, -0.04f, belt}, {0.138f, -0.005f, belt}, {0.0f, -0.005f, belt}},
                      10),
           glm::mat4(1.0f)});
      parts.push_back({MeshFactory::Box({0.05f, 0.042f, 0.02f}, Hex(0xFFD54A)), Trs({0.0f, -0.0225f, 0.136f})});
    }
    if (s.headwear == Headwear::KnightHelm) {
      // Breastplate with a little wave crest.
      parts.push_back({kit::Lathe({{0.0f, 0.03f, Hex(0xCFE3F5)},
                                   {0.134f, 0.03f, Hex(0xCFE3F5)},
                                   {0.13f, 0.16f, Hex(0xCFE3F5)},
                                   {0.0f, 0.16f, Hex(0xCFE3F5)}},
                                  10),
                       glm::mat4(1.0f)});
      parts.push_back({MeshFactory::Icosphere(0.03f, 1, Hex(0x2E86FF)), Trs({0.0f, 0.1f, 0.128f}, {}, {1, 1, 0.5f})});
    }
    m.torso = kit::Build(parts);
  }

  if (s.headwear == Headwear::Beanie) {
    // A fluffy scarf with one end hanging down the front, on the upper chest (0.168 above the
    // spine) so it sways with the breath.
    const glm::vec3 up(0.0f, -0.168f, 0.0f);
    m.scarf = kit::Build({
        {MeshFactory::Torus(0.088f, 0.04f, 12, 6, trim), Trs(up + glm::vec3(0.0f, 0.245f, 0.0f), {6.0f, 0, 0})},
        {kit::Frustum({0.05f, 0.025f}, {0.055f, 0.03f}, 0.12f, trim),
         Trs(up + glm::vec3(0.055f, 0.19f, 0.12f), {-12.0f, 0.0f, 6.0f})},
        {MeshFactory::Box({0.058f, 0.012f, 0.034f}, Hex(0x46DDF0)),
         Trs(up + glm::vec3(0.056f, 0.15f, 0.128f), {-12.0f, 0.0f, 6.0f})},
    });
  }

  // Head with face and headwear, in the head bone's space.
  {
    Parts parts;
    parts.push_back({MeshFactory::Sphere(kHeadRadius, 7, 12, skin), Trs(kHeadCentre, {}, kHeadScale)});
    // Ears peek out beside the hat.
    for (int side : {-1, 1}) {
      parts.push_back({MeshFactory::Icosphere(0.03f, 1, skin),
                       Trs(OnHead(90.0f * static_cast<float>(side), -8.0f, -0.02f), {}, {0.7f, 1.0f, 1.0f})});
    }
    AddFace(parts, s);
    AddHeadwear(parts, s);
    m.head = kit::Build(parts);
  }

  // Limbs hang down -y from their bones; the same mesh serves left and right.
  const float halfArm = p.armLength * 0.5f, halfLeg = p.legLength * 0.5f;
  {
    Parts parts{{MeshFactory::Capsule(0.044f, halfArm + 0.04f, 8, primary), Trs({0.0f, -halfArm * 0.45f, 0.0f})}};
    if (s.pads) {
      parts.push_back({Dome(0.066f, Hex(s.pads), 8, 0.8f), Trs({0.0f, -0.005f, 0.0f})});
      parts.push_back({MeshFactory::Torus(0.064f, 0.012f, 8, 4, Tone(Hex(s.pads), -0.3f)), Trs({0.0f, -0.005f, 0.0f})});
    }
    m.upperArm = kit::Build(parts);
  }
  {
    const glm::vec4 glove =
        s.headwear == Headwear::KnightHelm || s.headwear == Headwear::HornHelm ? Hex(s.boots) : skin;
    m.lowerArm = kit::Build({
        {MeshFactory::Capsule(0.04f, halfArm + 0.03f, 8, primary), Trs({0.0f, -halfArm * 0.45f, 0.0f})},
        {MeshFactory::Cylinder(0.046f, 0.025f, 8, trim), Trs({0.0f, -halfArm * 0.8f, 0.0f})},
        {MeshFactory::Icosphere(0.045f, 1, glove), Trs({0.0f, -halfArm - 0.005f, 0.0f})},
    });
  }
  m.upperLeg =
      kit::Build({{MeshFactory::Capsule(0.05f, halfLeg + 0.05f, 8, Hex(s.pants)), Trs({0.0f, -halfLeg * 0.5f, 0.0f})}});
  {
    const glm::vec4 boots = Hex(s.boots);
    // The shoe's sole lands on the ground: the foot bone is ankleHeight up.
    Mesh shoe = kit::Frustum({0.088f, 0.135f}, {0.078f, 0.085f}, 0.065f, boots, {0.0f, -0.02f});
    m.lowerLeg = kit::Build({
        {MeshFactory::Capsule(0.046f, halfLeg + 0.04f, 8, boots), Trs({0.0f, -halfLeg * 0.55f, 0.0f})},
        {MeshFactory::Cylinder(0.052f, 0.022f, 8, Tone(boots, 0.25f)), Trs({0.0f, -halfLeg * 0.25f, 0.0f})},
        {shoe, Trs({0.0f, -halfLeg - p.ankleHeight + 0.0325f, 0.022f})},
    });
  }
  if (s.cape) {
    const glm::vec4 cape = Hex(s.cape);
    Mesh half = kit::Frustum({0.15f, 0.02f}, {0.1f, 0.02f}, 0.34f, cape);
    MeshFactory::Gradient(half, glm::vec4(1.0f), Tone(glm::vec4(1.0f), -0.2f));
    // Hung from the upper chest behind the shoulders, swinging out a little at the bottom; two
    // panels folded along the spine wrap it round the back instead of sticking out sideways.
    const glm::mat4 hang = Trs({0.0f, 0.07f, -0.135f}, {12.0f, 0.0f, 0.0f});
    Parts parts;
    for (int side : {-1, 1}) {
      const float sx = static_cast<float>(side);
      parts.push_back({half, hang * Trs({0.0f, -0.17f, 0.0f}, {0.0f, -22.0f * sx, 0.0f}) * Trs({0.067f * sx, 0, 0})});
    }
    parts.push_back({MeshFactory::Box({0.2f, 0.03f, 0.04f}, Tone(cape, 0.35f)), Trs({0.0f, 0.07f, -0.12f})});
    m.cape = kit::Build(parts);
  }
  return m;
}

const HeroMeshes& HeroMeshSet(int index) {
  static const std::array<HeroMeshes, kHeroLookCount> all = [] {
    std::array<HeroMeshes, kHeroLookCount> a;
    for (int i = 0; i < kHeroLookCount; ++i)
      a[static_cast<std::size_t>(i)] = MakeHeroMeshes(kStyles[static_cast<std::size_t>(i)]);
    return a;
  }();
  return all[static_cast<std::size_t>(index)];
}

}  // namespace

const char* HeroLookName(int index) { return kStyles[static_cast<std::size_t>(Wrap(index, kHeroLookCount))].name; }

glm::vec4 HeroLookColor(int index) {
  return Hex(kStyles[static_cast<std::size_t>(Wrap(index, kHeroLookCount))].primary);
}

engine::GameObject& BuildHeroLook(engine::Scene& scene, engine::Transform& parent, int index) {
  static const std::shared_ptr<const engine::AnimatorController> controller = engine::MakeHumanoidController();
  const int look = Wrap(index, kHeroLookCount);
  const HeroMeshes& m = HeroMeshSet(look);

  engine::GameObject& root = scene.CreateGameObject("Look" + std::to_string(look), &parent);
  auto& animator = root.AddComponent<engine::Animator>();
  engine::Skeleton rig = engine::BuildHumanoid(scene, root.transform(), HeroProportions());
  const auto bone = [&rig](HumanBone b) -> engine::Transform& { return *rig.GetBone(b); };

  // On the spine itself, ahead of every child object, so a depth-first search finds it first.
  bone(HumanBone::Spine).gameObject().AddComponent<engine::MeshRenderer>().SetMesh(m.torso);
  kit::AddRenderer(scene, bone(HumanBone::Head), "HeadPart", m.head);
  if (m.cape) kit::AddRenderer(scene, bone(HumanBone::UpperChest), "CapePart", m.cape);
  if (m.scarf) kit::AddRenderer(scene, bone(HumanBone::UpperChest), "ScarfPart", m.scarf);
  kit::AddRenderer(scene, bone(HumanBone::LeftUpperArm), "ArmPart", m.upperArm);
  kit::AddRenderer(scene, bone(HumanBone::LeftLowerArm), "ForearmPart", m.lowerArm);
  kit::AddRenderer(scene, bone(HumanBone::RightUpperArm), "ArmPart", m.upperArm);
  kit::AddRenderer(scene, bone(HumanBone::RightLowerArm), "ForearmPart", m.lowerArm);
  kit::AddRenderer(scene, bone(HumanBone::LeftUpperLeg), "ThighPart", m.upperLeg);
  kit::AddRenderer(scene, bone(HumanBone::LeftLowerLeg), "ShinPart", m.lowerLeg);
  kit::AddRenderer(scene, bone(HumanBone::RightUpperLeg), "ThighPart", m.upperLeg);
  kit::AddRenderer(scene, bone(HumanBone::RightLowerLeg), "ShinPart", m.lowerLeg);

  animator.SetSkeleton(std::move(rig));
  animator.SetController(controller);
  return root;
}

}  // namespace game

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
#include "game/arena/WaterRipples.h"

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

constexpr float kTwoPi = 6.28318530717958647692f;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Axis-aligned quad on the plane y = `y` from (x0, z0) to (x1, z1), facing up.
void GroundQuad(Mesh& m, float x0, float z0, float x1, float z1, float y, glm::vec4 color) {
  kit::FlatQuad(m, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, color);
}

// Splits a strip into pieces about `piece` long with slightly different tones, so sand and
// meadow are not one flat colour.
void ToneStrip(Mesh& m, float x0, float z0, float x1, float z1, glm::vec4 color, float piece, std::uint32_t seed) {
  // Cuts across the longer side and rounds to whole pieces: a strip 10 long with piece 1.5 gives 7
  // pieces of about 1.43. At least one piece is made, however short the strip.
  const bool alongX = (x1 - x0) >= (z1 - z0);
  const float length = alongX ? x1 - x0 : z1 - z0;
  const int n = std::max(1, static_cast<int>(std::round(length / piece)));
  for (int i = 0; i < n; ++i) {
    // Both ends are computed from the index rather than by adding up lengths, so the end of one
    // piece equals the start of the next and no crack opens between them.
    const float a = static_cast<float>(i) / static_cast<float>(n),
                b = static_cast<float>(i + 1) / static_cast<float>(n);
    // Shifts the tone by at most 0.04 either way.
    const glm::vec4 c = Tone(color, (kit::Hash01(seed, static_cast<std::uint32_t>(i)) - 0.5f) * 0.08f);
    if (alongX) {
      GroundQuad(m, glm::mix(x0, x1, a), z0, glm::mix(x0, x1, b), z1, 0.0f, c);
    } else {
      GroundQuad(m, x0, glm::mix(z0, z1, a), x1, glm::mix(z0, z1, b), 0.0f, c);
    }
  }
}

// Four strips framing the rectangle |x| < hx, |z| < hz out to `width` beyond it.
void Frame(Mesh& m, float hx, float hz, float width, glm::vec4 color, float piece, std::uint32_t seed) {
  // The first two strips run the full width and take in the corners; the other two fill only the
  // gap between them. Overlapping strips would lie in the same plane and flicker. Four consecutive
  // seeds are used, so callers must space theirs by at least 4.
  ToneStrip(m, -hx - width, hz, hx + width, hz + width, color, piece, seed);
  ToneStrip(m, -hx - width, -hz - width, hx + width, -hz, color, piece, seed + 1);
  ToneStrip(m, -hx - width, -hz, -hx, hz, color, piece, seed + 2);
  ToneStrip(m, hx, -hz, hx + width, hz, color, piece, seed + 3);
}

// Tufts of grass, flowers and round bushes scattered over the meadow outside the arena.
Mesh MeadowDecor(float hx, float hz, float inner, float outer, glm::vec4 grass, const std::vector<glm::vec4>& bare) {
  Parts parts;
  const std::array<glm::vec4, 4> petals = {Hex(0xFFFFFF), Hex(0xFFE14D), Hex(0xFF8FC8), Hex(0xA8C8FF)};
  // hx and hz are half sizes, so 4 * (hx + hz) is the full way round: a 10 by 10 arena gives 40
  // and therefore 48 candidates. The cap of 600 is reached at a perimeter of 500.
  const float perimeter = 4.0f * (hx + hz);
  const int count = std::clamp(static_cast<int>(perimeter * 1.2f), 24, 600);
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<std::uint32_t>(i);
    // A point in the band between the inner and outer frame, picked side by side.
    const float along = kit::Hash01(u, 1) * 2.0f - 1.0f,
                out = glm::mix(inner, outer, std::pow(kit::Hash01(u, 2), 1.6f));
    glm::vec3 p;
    // Taking i modulo 4 shares the candidates evenly among the four sides. Since `along` is scaled
    // by the half size plus `out`, the points also reach into the corners. The power of 1.6
    // applied to the hash crowds them towards the arena.
    switch (i % 4) {
      case 0:
        p = {along * (hx + out), 0.0f, hz + out};
        break;
      case 1:
        p = {along * (hx + out), 0.0f, -hz - out};
        break;
      case 2:
        p = {hx + out, 0.0f, along * (hz + out)};
        break;
      default:
        p = {-hx - out, 0.0f, along * (hz + out)};
        break;
    }
    // Each bare rectangle is packed as smallest x, smallest z, largest x, largest z. It is widened
    // by 1 on each side so that plants near the edge do not hang over it.
    const bool underSea = std::any_of(bare.begin(), bare.end(), [&](const glm::vec4& r) {
      return p.x > r.x - 1.0f && p.x < r.z + 1.0f && p.z > r.y - 1.0f && p.z < r.w + 1.0f;
    });
    if (underSea) continue;
    // One hash decides the plant: below 0.5 grass, below 0.8 a flower, otherwise a bush. A bush is
    // placed only when it is more than 1.5 beyond the inner edge; closer in, the candidate yields
    // nothing.
    const float pick = kit::Hash01(u, 3);
    if (pick < 0.5f) {
      for (int k = 0; k < 3; ++k) {
        // The three blades stand 120 degrees apart. Adding `pick` turns each tuft a little
        // differently without another hash.
        const float a = kTwoPi * static_cast<float>(k) / 3.0f + pick;
        Mesh blade = MeshFactory::Cone(0.06f, 0.32f, 3, Tone(grass, 0.15f));
        MeshFactory::Gradient(blade, Tone(grass, -0.2f), Tone(grass, 0.3f));
        parts.push_back({blade, Trs(p + glm::vec3(std::cos(a), 0.16f, std::sin(a)) * glm::vec3(0.07f, 1.0f, 0.07f),
                                    {std::sin(a) * 15.0f, 0.0f, -std::cos(a) * 15.0f})});
      }
    } else if (pick < 0.8f) {
      const glm::vec4 petal = petals[kit::Hash(u, 4) % petals.size()];
      parts.push_back({MeshFactory::Cylinder(0.012f, 0.2f, 3, Tone(grass, -0.1f)), Trs(p + glm::vec3(0, 0.1f, 0))});
      parts.push_back({MeshFactory::Icosphere(0.06f, 0, petal), Trs(p + glm::vec3(0, 0.22f, 0), {}, {1, 0.5f, 1})});
      parts.push_back({MeshFactory::Icosphere(0.025f, 0, Hex(0xFFC21A)), Trs(p + glm::vec3(0, 0.245f, 0))});
    } else if (out > inner + 1.5f) {
      // The radius lies between 0.35 and 0.7. Both spheres are flattened to 0.8 and sit low enough
      // to dip under the ground, so the bush has no visible gap beneath it.
      const float r = 0.35f + 0.35f * kit::Hash01(u, 5);
      Mesh bush = MeshFactory::Icosphere(r, 1, Tone(grass, -0.1f));
      MeshFactory::Gradient(bush, Tone(grass, -0.35f), Tone(grass, 0.15f));
      parts.push_back({bush, Trs(p + glm::vec3(0, r * 0.6f, 0), {}, {1.0f, 0.8f, 1.0f})});
      parts.push_back({MeshFactory::Icosphere(r * 0.7f, 1, Tone(grass, 0.05f)),
                       Trs(p + glm::vec3(r * 0.7f, r * 0.4f, r * 0.2f), {}, {1.0f, 0.8f, 1.0f})});
    }
  }
  return MeshFactory::Merge(parts);
}

// Flat ring between `inner` and `outer` radius (alpha `ringAlpha`) around a disc of alpha
// `fillAlpha`, facing up, white so the renderer's colour tints it.
Mesh RingAndFill(float inner, float outer, float ringAlpha, float fillAlpha, int segments) {
  Mesh m;
  // Only the alpha differs between ring and fill. The fill ends where the ring begins, so the two
  // transparent areas do not blend over each other.
  const glm::vec4 ring(1.0f, 1.0f, 1.0f, ringAlpha), fill(1.0f, 1.0f, 1.0f, fillAlpha);
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
    kit::FlatQuad(m, d0 * inner, d0 * outer, d1 * outer, d1 * inner, ring);
    if (fillAlpha > 0.0f) kit::Tri(m, glm::vec3(0.0f), d0 * inner, d1 * inner, fill, -kUp);
  }
  return m;
}

// Scales a mesh into the box x, z in -0.5..0.5 and y in 0..1.
void FitUnitBox(Mesh& m) {
  // Starts from reversed extremes so that the first vertex replaces both. With no vertices the
  // loops do nothing and the limits are never used.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& p : m.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // The lower limit avoids a division by zero for a mesh that is flat along an axis.
  const glm::vec3 span = glm::max(hi - lo, glm::vec3(1e-6f));
  for (glm::vec3& p : m.positions) {
    p = (p - lo) / span;
    p.x -= 0.5f;
    p.z -= 0.5f;
  }
  kit::Unweld(m);  // refits the normals after the non-uniform scale
}

// Returns one of three shared rocks that fill the unit box, so an object scaled by an obstacle's
// size gets a rock of exactly that size.
MeshPtr RockMesh(int variant) {
  static const std::array<MeshPtr, 3> rocks = [] {
    std::array<MeshPtr, 3> a;
    for (int v = 0; v < 3; ++v) {
      Mesh m = MeshFactory::Icosphere(1.0f, 1);
      kit::Jitter(m, glm::vec3(0.22f, 0.18f, 0.22f), static_cast<std::uint32_t>(100 + v));
      // Flatten the bottom so the rock sits rather than balances.
      for (glm::vec3& p : m.positions) p.y = std::max(p.y, -0.45f);
      kit::Unweld(m);
      Parts parts{{m, glm::mat4(1.0f)}};
      Mesh pebble = MeshFactory::Icosphere(0.28f, 0);
      kit::Jitter(pebble, glm::vec3(0.06f), static_cast<std::uint32_t>(200 + v));
      // The pebble moves along z with the variant, to 0.35, 0.05 and -0.25, so the rocks differ in
      // more than their jitter.
      parts.push_back({pebble, Trs({0.62f, -0.35f, 0.35f - 0.3f * static_cast<float>(v)})});
      Mesh merged = MeshFactory::Merge(parts);
      // Fitting comes after the merge, so the pebble counts towards the bounds and cannot stick
      // out of the obstacle's box.
      FitUnitBox(merged);
      kit::Tint(merged, Hex(0xF2F2F2));
      MeshFactory::Gradient(merged, Hex(0xA8A8B0), Hex(0xFFFFFF));
      kit::FacetTint(merged, 0.14f, static_cast<std::uint32_t>(7 + v));
      a[static_cast<std::size_t>(v)] = kit::Share(std::move(merged));
    }
    return a;
  }();
  return rocks[static_cast<std::size_t>(kit::Wrap(variant, 3))];
}

// Trunk and canopy are separate so that the obstacle's colour can tint the leaves while the trunk
// keeps its bark colour.
struct TreeMeshes {
  MeshPtr trunk, canopy;
};

// Trees in the unit box: a pine of stacked cones and a round leafy one. Leaves are near white so
// the obstacle's colour paints them.
const TreeMeshes& TreeMesh(int variant) {
  static const std::array<TreeMeshes, 2> trees = [] {
    std::array<TreeMeshes, 2> t;
    const glm::vec4 bark = Hex(0x8A5A34);
    t[0].trunk = kit::Build({{MeshFactory::Cylinder(0.09f, 0.3f, 6, bark), Trs({0.0f, 0.15f, 0.0f})}});
    {
      Parts cones;
      // Each cone is smaller and 0.2 higher than the one below, and they overlap: the lowest spans
      // 0.21 to 0.63, the next 0.43 to 0.81, the last 0.65 to 0.99. The trunk ends at 0.3, inside
      // the lowest cone.
      for (int k = 0; k < 3; ++k) {
        const float kf = static_cast<float>(k);
        Mesh c = MeshFactory::Cone(0.5f - 0.11f * kf, 0.42f - 0.04f * kf, 8);
        MeshFactory::Gradient(c, Hex(0xB8B8B8), Hex(0xFFFFFF));
        cones.push_back({c, Trs({0.0f, 0.42f + 0.2f * kf, 0.0f}, {0.0f, 22.0f * kf, 0.0f})});
      }
      t[0].canopy = kit::Build(cones);
    }
    t[1].trunk =
        kit::Build({{MeshFactory::Cylinder(0.08f, 0.45f, 6, bark), Trs({0.0f, 0.225f, 0.0f})},
                    {MeshFactory::Cylinder(0.035f, 0.2f, 5, bark), Trs({0.12f, 0.42f, 0.0f}, {0, 0, -40.0f})}});
    {
      Parts blobs;
      struct Blob {
        glm::vec3 at;
        float r;
      };
      // The spheres overlap the trunk's top at 0.45 and stay within the unit box; the highest ends
      // at 0.82 + 0.17 = 0.99.
      for (const Blob& b :
           {Blob{{0.0f, 0.64f, 0.0f}, 0.3f}, Blob{{0.2f, 0.55f, 0.08f}, 0.22f}, Blob{{-0.19f, 0.56f, -0.05f}, 0.22f},
            Blob{{0.03f, 0.55f, -0.2f}, 0.2f}, Blob{{-0.04f, 0.52f, 0.2f}, 0.2f}, Blob{{0.05f, 0.82f, 0.02f}, 0.17f}}) {
        Mesh m = MeshFactory::Icosphere(b.r, 1);
        MeshFactory::Gradient(m, Hex(0xA0A0A0), Hex(0xFFFFFF));
        blobs.push_back({m, Trs(b.at)});
      }
      Mesh canopy = MeshFactory::Merge(blobs);
      kit::FacetTint(canopy, 0.08f, 77);
      t[1].canopy = kit::Share(std::move(canopy));
    }
    return t;
  }();
  return trees[static_cast<std::size_t>(kit::Wrap(variant, 2))];
}

// Stone bricks filling a wall of `size`, staggered course by course over a darker mortar core,
// with capstones on top; near white so the obstacle's colour paints them.
Mesh WallMesh(glm::vec3 size) {
  Parts parts;
  const float gap = 0.025f;
  // Low walls get a thinner cap: a height of 0.5 gives 0.075, while from about 0.93 upwards it
  // stays at 0.14.
  const float capH = std::min(0.14f, size.y * 0.15f);
  const float bodyH = size.y - capH;
  // Whole courses of about 0.3 are fitted into the body. A wall 2 high has a body of 1.86, which
  // gives 6 courses of 0.31.
  const int courses = std::max(1, static_cast<int>(std::round(bodyH / 0.3f)));
  const float courseH = bodyH / static_cast<float>(courses);
  // The core is set in by one gap on the sides, so the bricks stand out from it and it shows as
  // mortar between them.
  parts.push_back({MeshFactory::Box({size.x - 2.0f * gap, bodyH, size.z - 2.0f * gap}, Hex(0x9A9088)),
                   Trs({0.0f, bodyH * 0.5f, 0.0f})});
  for (int c = 0; c < courses; ++c) {
    // A wall 4 long gives round(6.45) = 6 bricks of about 0.67. An even course holds those 6; an
    // odd one starts with a half brick, then has 5 whole ones and a closing half.
    const int bricks = std::max(1, static_cast<int>(std::round(size.x / 0.62f)));
    const float brickL = size.x / static_cast<float>(bricks);
    const float shift = (c % 2 == 0) ? 0.0f : brickL * 0.5f;
    // Bricks of a staggered course: half bricks close the ends.
    std::vector<std::pair<float, float>> spans;
    float x = -size.x * 0.5f;
    if (shift > 0.0f) {
      spans.emplace_back(x, x + shift);
      x += shift;
    }
    // The small tolerance stops rounding errors from adding a sliver of a brick after the last one
    // has reached the end.
    while (x < size.x * 0.5f - 1e-4f) {
      const float end = std::min(size.x * 0.5f, x + brickL);
      spans.emplace_back(x, end);
      x = end;
    }
    for (std::size_t b = 0; b < spans.size(); ++b) {
      const float len = spans[b].second - spans[b].first - gap;
      // Skips pieces that the mortar gap would leave too thin, which also keeps zero or negative
      // lengths out of Box.
      if (len <= gap) continue;
      const glm::vec4 tone =
          Tone(Hex(0xFFFFFF), -0.16f * kit::Hash01(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(b)));
      parts.push_back(
          {MeshFactory::Box({len, courseH - gap, size.z}, tone),
           Trs({(spans[b].first + spans[b].second) * 0.5f, courseH * (static_cast<float>(c) + 0.5f), 0.0f})});
    }
  }
  const int caps = std::max(1, static_cast<int>(std::round(size.x / 1.0f)));
  const float capL = size.x / static_cast<float>(caps);
  for (int k = 0; k < caps; ++k) {
    const glm::vec4 tone = Tone(Hex(0xFFFFFF), -0.08f * kit::Hash01(static_cast<std::uint32_t>(k), 99));
    // The capstones overhang the wall by 0.04 at front and back. Their top lies at bodyH + capH,
    // which is exactly the requested height.
    parts.push_back({MeshFactory::Box({capL - gap, capH, size.z + 0.08f}, tone),
                     Trs({-size.x * 0.5f + capL * (static_cast<float>(k) + 0.5f), bodyH + capH * 0.5f, 0.0f})});
  }
  return MeshFactory::Merge(parts);
}

// Rounds x and z to tenths, so tiny differences in position usually keep the same look: 1.23 and
// 1.21 both become 12. Height is ignored. Negative values wrap around in the unsigned cast, which
// is well defined.
std::uint32_t PositionSeed(glm::vec3 p) {
  return kit::Hash(static_cast<std::uint32_t>(std::lround(p.x * 10.0f)),
                   static_cast<std::uint32_t>(std::lround(p.z * 10.0f)));
}

// Returns the new renderer so that callers can switch off shadows or turn on transparency. The
// default white leaves the baked vertex colours as they are.
engine::MeshRenderer& Renderer(engine::GameObject& go, MeshPtr mesh, glm::vec4 color = glm::vec4(1.0f)) {
  auto& r = go.AddComponent<engine::MeshRenderer>();
  r.SetMesh(std::move(mesh));
  r.color = color;
  return r;
}

}  // namespace

// Puts floor, sand border and meadow into one mesh centred on the origin and hangs the plants on a
// child object. `bare` lists the rectangles that must stay free of plants.
engine::GameObject& BuildGround(engine::Scene& scene, glm::vec2 size, glm::vec4 color,
                                const std::vector<glm::vec4>& bare) {
  size = glm::max(size, glm::vec2(1.0f));
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  // Tiles are about 2.5 wide but always fill the floor exactly: a width of 21 gives 8 tiles of
  // 2.625.
  const int nx = std::max(1, static_cast<int>(std::round(size.x / 2.5f)));
  const int nz = std::max(1, static_cast<int>(std::round(size.y / 2.5f)));
  const float tx = size.x / static_cast<float>(nx), tz = size.y / static_cast<float>(nz);
  // The checker is relative, so it shows on pale and dark grass alike.
  const glm::vec4 dark = glm::vec4(glm::vec3(color) * 0.93f, color.a);
  const glm::vec4 light = glm::vec4(glm::min(glm::vec3(color) * 1.07f, glm::vec3(1.0f)), color.a);
  // The meadow runs out 160 units: the farthest camera, looking past a corner of a landscape
  // window, still sees grass down to the bottom of the sky.
  constexpr float kBorder = 1.5f, kMeadow = 160.0f;

  Mesh floor;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      const glm::vec4 base = ((i + j) & 1) ? dark : light;
      const glm::vec4 c =
          Tone(base, (kit::Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)) - 0.5f) * 0.04f);
      const float x0 = -hx + tx * static_cast<float>(i), z0 = -hz + tz * static_cast<float>(j);
      GroundQuad(floor, x0, z0, x0 + tx, z0 + tz, 0.0f, c);
    }
  }
  // The sand starts at the floor's edge and the meadow where the sand ends, so nothing overlaps at
  // height 0. The seeds 10 and 20 keep the ranges used by the two frames apart.
  Frame(floor, hx, hz, kBorder, Hex(0xEFD9A2), 1.5f, 10);
  const glm::vec4 meadow = glm::vec4(glm::vec3(color) * 0.82f, 1.0f);
  Frame(floor, hx + kBorder, hz + kBorder, kMeadow, meadow, 8.0f, 20);

  engine::GameObject& root = scene.CreateGameObject("Ground");
  Renderer(root, kit::Share(std::move(floor))).castShadows = false;
  // Plants begin 0.4 beyond the sand and stop 12 beyond it, although the meadow itself runs much
  // farther.
  engine::GameObject& decor = scene.CreateGameObject("Meadow", &root.transform());
  Renderer(decor, kit::Share(MeadowDecor(hx, hz, kBorder + 0.4f, kBorder + 12.0f, meadow, bare))).castShadows = false;
  return root;
}

engine::GameObject& BuildWater(engine::Scene& scene, glm::vec3 position, glm::vec2 size, glm::vec2 groundHalf) {
  size = glm::max(size, glm::vec2(0.5f));
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  engine::GameObject& root = scene.CreateGameObject("Water");
  root.transform().SetPosition(position);

  // Rounded corners: grid points in each corner square are pulled onto a quarter disc.
  const float rc = std::min(0.8f, 0.45f * std::min(hx, hz));
  const float cell = std::min(0.7f, rc * 0.4f);
  const int nx = std::clamp(static_cast<int>(std::round(size.x / cell)), 2, 64);
  const int nz = std::clamp(static_cast<int>(std::round(size.y / cell)), 2, 64);
  const auto rounded = [&](glm::vec3 p) {
    const glm::vec2 c((p.x < 0.0f ? -1.0f : 1.0f) * (hx - rc), (p.z < 0.0f ? -1.0f : 1.0f) * (hz - rc));
    const glm::vec2 d(p.x - c.x, p.z - c.y);
    if (std::abs(p.x) <= hx - rc || std::abs(p.z) <= hz - rc || glm::length(d) < 1e-6f) return p;
    // Square to disc: the square's outer edges land on the arc, its inner edges stay put.
    const glm::vec2 q = d * (std::max(std::abs(d.x), std::abs(d.y)) / glm::length(d));
    return glm::vec3(c.x + q.x, p.y, c.y + q.y);
  };
  const auto corner = [&](int i, int j) {
    return rounded(glm::vec3(-hx + size.x * static_cast<float>(i) / static_cast<float>(nx), 0.0f,
                             -hz + size.y * static_cast<float>(j) / static_cast<float>(nz)));
  };
  // How far in from the shore a grid corner is, 0 at the edge to 1 in the middle.
  const auto depth = [&](int i, int j) {
    const float u = std::min(i, nx - i) * 2.0f / static_cast<float>(nx);
    const float v = std::min(j, nz - j) * 2.0f / static_cast<float>(nz);
    return std::min(1.0f, std::min(u, v) * 1.6f);
  };

  Mesh bed, surface;
  const glm::vec4 shallow = Hex(0x3AAEE0), deep = Hex(0x1A62C0);
  const glm::vec4 sheen = Hex(0xBDF4FF, 0.42f), clear = Hex(0x7FDCFF, 0.5f);
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      const glm::vec3 a = corner(i, j), b = corner(i, j + 1), c = corner(i + 1, j + 1), d = corner(i + 1, j);
      const auto bedColor = [&](int ii, int jj) { return glm::mix(shallow, deep, depth(ii, jj)); };
      kit::Tri(bed, a, b, c, bedColor(i, j), bedColor(i, j + 1), bedColor(i + 1, j + 1), a - kUp);
      kit::Tri(bed, a, c, d, bedColor(i, j), bedColor(i + 1, j + 1), bedColor(i + 1, j), a - kUp);
      // Small height wobbles on inner corners make the flat-shaded facets glint like waves.
      const auto wave = [&](int ii, int jj) {
        const bool inner = ii > 0 && jj > 0 && ii < nx && jj < nz;
        return inner ? (kit::Hash01(static_cast<std::uint32_t>(ii), static_cast<std::uint32_t>(jj), 5) - 0.5f) * 0.02f
                     : 0.0f;
      };
      const glm::vec3 wa = a + kUp * wave(i, j), wb = b + kUp * wave(i, j + 1), wc = c + kUp * wave(i + 1, j + 1),
                      wd = d + kUp * wave(i + 1, j);
      const glm::vec4 t0 =
          kit::Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), 1) < 0.3f ? sheen : clear;
      const glm::vec4 t1 =
          kit::Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), 2) < 0.3f ? sheen : clear;
      kit::Tri(surface, wa, wb, wc, t0, wa - kUp);
      kit::Tri(surface, wa, wc, wd, t1, wa - kUp);
    }
  }
  {
    engine::GameObject& go = scene.CreateGameObject("Bed", &root.transform());
    go.transform().SetLocalPosition({0.0f, 0.012f, 0.0f});
    Renderer(go, kit::Share(std::move(bed))).castShadows = false;
  }
  {
    engine::GameObject& go = scene.CreateGameObject("Surface", &root.transform());
    go.transform().SetLocalPosition({0.0f, 0.04f, 0.0f});
    auto& r = Renderer(go, kit::Share(std::move(surface)));
    r.castShadows = false;
    r.transparent = true;
  }
  {
    // The shore, following the rounded outline: a sand beach on the ground round it, foam on
    // it and a dark drop-off inside it.
    Mesh foam;
    const glm::vec4 white = Hex(0xF4FDFF);
    const float out = 0.1f;
    const glm::vec4 kSand = Hex(0xF6E4AE), kWetSand = Hex(0xFFF4D2);
    constexpr float kBeach = 1.1f;
    // Beach points beyond the ground's rim are pulled back onto it (the quads there fold flat).
    const glm::vec2 lo = -groundHalf - glm::vec2(position.x, position.z), hi = groundHalf - glm::vec2(position.x, position.z);
    const auto onGround = [&](glm::vec3 p) { return glm::vec3(std::clamp(p.x, lo.x, hi.x), p.y, std::clamp(p.z, lo.y, hi.y)); };
    struct Shore {
      glm::vec3 at, outward;
    };
    std::vector<Shore> shore;
    const glm::vec2 corners[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
      const glm::vec3 c(corners[k].x * (hx - rc), 0.0f, corners[k].y * (hz - rc));
      const float a0 = glm::radians(90.0f * static_cast<float>(k));
      for (int s = 0; s <= 6; ++s) {
        const float a = a0 + glm::radians(15.0f * static_cast<float>(s));
        const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
        shore.push_back({c + dir * rc, dir});
      }
      // Straight stretches get points every 0.35 so the inner edge can wobble along them.
      const glm::vec2 next = corners[(k + 1) % 4];
      const glm::vec3 from = shore.back().at;
      const glm::vec3 to = glm::vec3(next.x * (hx - rc), 0.0f, next.y * (hz - rc)) +
                           glm::vec3(std::cos(a0 + glm::radians(90.0f)), 0.0f, std::sin(a0 + glm::radians(90.0f))) * rc;
      const int n = static_cast<int>(glm::length(to - from) / 0.35f);
      for (int s = 1; s < n; ++s)
        shore.push_back({glm::mix(from, to, static_cast<float>(s) / static_cast<float>(n)), shore.back().outward});
    }
    // Along the whole shore, inside the foam, the bed drops away into a dark band: the water
    // reads as deep (and deadly) from the first step, not as a paddling pool.
    Mesh dropOff;
    const glm::vec4 abyss = Hex(0x06204F, 0.85f), fade = Hex(0x0E3A80, 0.45f);
    const float band = std::min(0.9f, 0.3f * std::min(hx, hz));
    for (std::size_t k = 0; k < shore.size(); ++k) {
      const std::size_t k1 = (k + 1) % shore.size();
      const Shore& p0 = shore[k];
      const Shore& p1 = shore[k1];
      // Foam: a wide white rim with a wobbly inner edge, over grass and water alike.
      const float w0 = 0.12f + 0.14f * kit::Hash01(7, static_cast<std::uint32_t>(k));
      const float w1 = 0.12f + 0.14f * kit::Hash01(7, static_cast<std::uint32_t>(k1));
      kit::FlatQuad(foam, p0.at + p0.outward * out, p1.at + p1.outward * out, p1.at - p1.outward * w1,
                    p0.at - p0.outward * w0, white);
      // Broken surf a little farther in: every other stretch, so it reads as lapping waves.
      if (kit::Hash01(9, static_cast<std::uint32_t>(k)) < 0.55f) {
        const float d0 = w0 + 0.1f, d1 = w1 + 0.1f;
        kit::FlatQuad(foam, p0.at - p0.outward * d0, p1.at - p1.outward * d1, p1.at - p1.outward * (d1 + 0.06f),
                      p0.at - p0.outward * (d0 + 0.06f), Hex(0xDFF6FF));
      }
      // The beach: a pale band on the ground, about a stride wide, so the water's edge reads
      // from afar and a player sees it coming. Only on the ground: none over the sea beyond it.
      const float b0 = kBeach + 0.3f * kit::Hash01(8, static_cast<std::uint32_t>(k));
      const float b1 = kBeach + 0.3f * kit::Hash01(8, static_cast<std::uint32_t>(k1));
      const glm::vec4 sand = Tone(kSand, (kit::Hash01(10, static_cast<std::uint32_t>(k / 6)) - 0.5f) * 0.06f);
      kit::FlatQuad(foam, onGround(p0.at + p0.outward * (out + b0)), onGround(p1.at + p1.outward * (out + b1)),
                    onGround(p1.at + p1.outward * (out + 0.28f)), onGround(p0.at + p0.outward * (out + 0.28f)), sand);
      // Wet sand just by the foam: a lighter line where the waves reach.
      kit::FlatQuad(foam, onGround(p0.at + p0.outward * (out + 0.28f)), onGround(p1.at + p1.outward * (out + 0.28f)),
                    onGround(p1.at + p1.outward * out), onGround(p0.at + p0.outward * out), kWetSand);
      kit::FlatQuad(dropOff, p0.at, p1.at, p1.at - p1.outward * band, p0.at - p0.outward * band, abyss);
      kit::FlatQuad(dropOff, p0.at - p0.outward * band, p1.at - p1.outward * band,
                    p1.at - p1.outward * (band * 1.8f), p0.at - p0.outward * (band * 1.8f), fade);
    }
    engine::GameObject& go = scene.CreateGameObject("Foam", &root.transform());
    // Above the highest wave crest, so the rim is never washed over.
    go.transform().SetLocalPosition({0.0f, 0.058f, 0.0f});
    Renderer(go, kit::Share(std::move(foam))).castShadows = false;
    engine::GameObject& dropOffObject = scene.CreateGameObject("DropOff", &root.transform());
    // Over the surface's wave crests (which would pale it) and under the foam.
    dropOffObject.transform().SetLocalPosition({0.0f, 0.052f, 0.0f});
    auto& deepRenderer = Renderer(dropOffObject, kit::Share(std::move(dropOff)));
    deepRenderer.castShadows = false;
    deepRenderer.transparent = true;
  }
  {
    // Ripple dashes and a lily pad or two drift with the current.
    Mesh ripples;
    const glm::vec4 white = Hex(0xE6FAFF);
    const int count = std::clamp(static_cast<int>(size.x * size.y * 0.5f), 2, 200);
    const float mx = std::max(0.0f, hx - 0.45f), mz = std::max(0.0f, hz - 0.45f);
    for (int k = 0; k < count; ++k) {
      const auto u = static_cast<std::uint32_t>(k);
      const glm::vec3 c((kit::Hash01(u, 11) * 2.0f - 1.0f) * mx, 0.0f, (kit::Hash01(u, 12) * 2.0f - 1.0f) * mz);
      const float len = 0.18f + 0.2f * kit::Hash01(u, 13);
      const glm::vec3 along(len * 0.5f, 0.0f, 0.0f), across(0.0f, 0.0f, 0.025f);
      kit::FlatQuad(ripples, c - along - across, c - along + across, c + along + across, c + along - across, white);
    }
    const int pads = std::min(3, static_cast<int>(size.x * size.y / 6.0f));
    for (int k = 0; k < pads; ++k) {
      const auto u = static_cast<std::uint32_t>(k);
      const glm::vec3 c((kit::Hash01(u, 21) * 2.0f - 1.0f) * mx * 0.8f, 0.0f,
                        (kit::Hash01(u, 22) * 2.0f - 1.0f) * mz * 0.8f);
      const float r = 0.22f + 0.1f * kit::Hash01(u, 23);
      const float notch = kTwoPi * kit::Hash01(u, 24);
      const int seg = 10;
      for (int s = 1; s < seg; ++s) {  // one wedge left out: the lily pad's notch
        const float a0 = notch + kTwoPi * static_cast<float>(s) / static_cast<float>(seg);
        const float a1 = notch + kTwoPi * static_cast<float>(s + 1) / static_cast<float>(seg);
        kit::Tri(ripples, c, c + glm::vec3(std::cos(a0), 0, std::sin(a0)) * r,
                 c + glm::vec3(std::cos(a1), 0, std::sin(a1)) * r, Hex(0x5CCB4A), c - kUp);
      }
      if (k == 0) {
        for (int p = 0; p < 5; ++p) {
          const float a = kTwoPi * static_cast<float>(p) / 5.0f;
          kit::Tri(ripples, c + glm::vec3(0, 0.06f, 0), c + glm::vec3(std::cos(a) * 0.1f, 0.02f, std::sin(a) * 0.1f),
                   c + glm::vec3(std::cos(a + 0.6f) * 0.1f, 0.02f, std::sin(a + 0.6f) * 0.1f), Hex(0xFF9AD0), c);
        }
      }
    }
    engine::GameObject& go = scene.CreateGameObject("Ripples", &root.transform());
    go.transform().SetLocalPosition({0.0f, 0.054f, 0.0f});
    Renderer(go, kit::Share(std::move(ripples))).castShadows = false;
  }
  auto& ripples = root.AddComponent<WaterRipples>();
  ripples.drift = std::min(0.08f, 0.2f * std::min(hx, hz));
  return root;
}

// Fills the rectangle from `min` to `max`, whose components are world x and z. `outward` points
// from the shore to the open sea and is expected to be a unit vector along x or z, since distances
// are measured by projecting onto it and the crests are laid along one axis.
engine::GameObject& BuildSea(engine::Scene& scene, glm::vec2 min, glm::vec2 max, glm::vec3 outward) {
  Mesh sea;
  const glm::vec4 nearColor = Hex(0x1E6FC8), farColor = Hex(0x164F96);
  const glm::vec2 out(outward.x, outward.z);
  // The shore the sea starts at, along `out`: deep near it, a little darker far out.
  const float start = std::min(glm::dot(min, out), glm::dot(max, out));
  // For a sea from x = -100 to -20 with outward -x, the projections are 100 and 20, so the shore
  // is at 20 and the reach is 80. The minimum of 1 avoids a division by zero below.
  const float reach = std::max(1.0f, std::abs(glm::dot(max - min, out)));
  const glm::vec2 extent = max - min;
  const int nx = std::clamp(static_cast<int>(extent.x / 8.0f), 1, 64), nz = std::clamp(static_cast<int>(extent.y / 8.0f), 1, 64);
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      const glm::vec2 a = min + extent * glm::vec2(static_cast<float>(i) / nx, static_cast<float>(j) / nz);
      const glm::vec2 b = min + extent * glm::vec2(static_cast<float>(i + 1) / nx, static_cast<float>(j + 1) / nz);
      const float far = std::clamp((glm::dot((a + b) * 0.5f, out) - start) / reach, 0.0f, 1.0f);
      // The square root darkens the sea early: a quarter of the way out, the colour is already
      // halfway to the far one.
      const glm::vec4 c = Tone(glm::mix(nearColor, farColor, std::sqrt(far)),
                               (kit::Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), 31) - 0.5f) * 0.05f);
      GroundQuad(sea, a.x, a.y, b.x, b.y, 0.0f, c);
    }
  }
  // Wave crests: short white dashes lying along the shore, thicker near it.
  const bool outAlongX = std::abs(out.x) > 0.5f;
  // About one crest for every 50 square units, between 4 and 900.
  const int crests = std::clamp(static_cast<int>(extent.x * extent.y * 0.02f), 4, 900);
  for (int k = 0; k < crests; ++k) {
    const auto u = static_cast<std::uint32_t>(k);
    // The power of 1.8 crowds the crests towards the shore: a hash of 0.5 lands at about 0.29 of
    // the reach.
    const float away = std::pow(kit::Hash01(u, 41), 1.8f) * reach;  // distance from the shore
    const float side = kit::Hash01(u, 42);
    const float len = 0.5f + 0.9f * kit::Hash01(u, 44);
    glm::vec2 c;
    if (outAlongX) {
      // Measures from whichever side is the shore: the smaller x when the sea lies towards +x, the
      // larger one when it lies towards -x.
      c = {out.x > 0.0f ? min.x + away : max.x - away, glm::mix(min.y, max.y, side)};
      GroundQuad(sea, c.x - 0.06f, c.y - len * 0.5f, c.x + 0.06f, c.y + len * 0.5f, 0.015f, Hex(0xDDF6FF));
    } else {
      c = {glm::mix(min.x, max.x, side), out.y > 0.0f ? min.y + away : max.y - away};
      GroundQuad(sea, c.x - len * 0.5f, c.y - 0.06f, c.x + len * 0.5f, c.y + 0.06f, 0.015f, Hex(0xDDF6FF));
    }
  }
  engine::GameObject& root = scene.CreateGameObject("Sea");
  // The vertices already hold world x and z, so the object is only raised, not moved sideways.
  root.transform().SetPosition({0.0f, 0.03f, 0.0f});  // over the meadow and sand it covers
  Renderer(root, kit::Share(std::move(sea))).castShadows = false;
  return root;
}

// Creates a root with the position and yaw, and hangs the chosen model beneath it, so `size` is
// measured along the obstacle's own turned axes. The parts stand on the root's origin.
engine::GameObject& BuildObstacle(engine::Scene& scene, const std::string& kind, glm::vec3 position, glm::vec3 size,
                                  float yawDegrees, glm::vec4 color) {
  std::string k = kind;
  if (k != "rock" && k != "tree" && k != "wall" && k != "crate_stack") {
    engine::Log::Warning("unknown obstacle kind '" + kind + "', drawn as a rock");
    k = "rock";
  }
  // Keeps zero or negative sizes from collapsing the scaled meshes or dividing by zero in the
  // crate stack.
  size = glm::max(size, glm::vec3(0.05f));
  engine::GameObject& root = scene.CreateGameObject(k);
  root.transform().SetPosition(position);
  root.transform().SetRotation(engine::QuatFromEuler({0.0f, yawDegrees, 0.0f}));
  // Ties the look to the place: rebuilding an obstacle at the same spot gives the same rock or
  // crates, while moving it may change them.
  const std::uint32_t seed = PositionSeed(position);

  if (k == "rock") {
    engine::GameObject& go = scene.CreateGameObject("Rock", &root.transform());
    go.transform().SetLocalScale(size);
    Renderer(go, RockMesh(static_cast<int>(seed % 3u)), color);
  } else if (k == "tree") {
    // Tall, narrow boxes get a pine; rounder ones a leafy tree.
    const TreeMeshes& t = TreeMesh(size.y >= 1.6f * std::max(size.x, size.z) ? 0 : 1);
    // With the 1.6 limit, a box of 1 by 2 by 1 gets the pine and one of 1 by 1.5 by 1 the leafy
    // tree.
    engine::GameObject& trunk = scene.CreateGameObject("Trunk", &root.transform());
    // About a third of the crown's width, a little inside the trunk the game makes solid.
    const float girth = std::min(size.x, size.z) * 1.7f;
    // Uses one girth for x and z, so the trunk stays round when the box is not square; the canopy
    // below is stretched to fill the box.
    trunk.transform().SetLocalScale({girth, size.y, girth});
    Renderer(trunk, t.trunk);
    engine::GameObject& canopy = scene.CreateGameObject("Canopy", &root.transform());
    canopy.transform().SetLocalScale(size);
    Renderer(canopy, t.canopy, color);
  } else if (k == "wall") {
    engine::GameObject& go = scene.CreateGameObject("Bricks", &root.transform());
    // Unlike the rock and the tree, the wall is modelled at its real size. Stretching a shared
    // mesh would distort the bricks.
    Renderer(go, kit::Share(WallMesh(size)), color);
  } else {
    // As many 0.9 crates as fit each way, a row fewer on each layer up.
    const float side = std::clamp(std::min({size.x, size.z, size.y}), 0.3f, 1.4f);
    // The extra 0.25 rounds up once three quarters of another crate would fit: 1.8 / 1.0 gives 2,
    // while 1.7 gives 1.
    const int nx = std::max(1, static_cast<int>(size.x / side + 0.25f));
    const int nz = std::max(1, static_cast<int>(size.z / side + 0.25f));
    const int layers = std::max(1, static_cast<int>(size.y / side + 0.25f));
    // Converts the 0.9 mesh to the wanted side and takes off 3 percent, which leaves a narrow gap
    // between neighbours.
    const float scale = side / 0.9f * 0.97f;
    // Counts through the whole stack instead of restarting on each layer, so that every crate
    // hashes to its own turn and look.
    int n = 0;
    for (int layer = 0; layer < layers; ++layer) {
      // A base of 3 by 2 carries 2 by 1 and then 1 by 1. The lower limit of 1 lets a tall, thin
      // stack continue as a single column.
      const int cx = std::max(1, nx - layer), cz = std::max(1, nz - layer);
      for (int i = 0; i < cx; ++i) {
        for (int j = 0; j < cz; ++j, ++n) {
          const auto u = static_cast<std::uint32_t>(n);
          engine::GameObject& go = scene.CreateGameObject("Crate", &root.transform());
          // Centres each layer on the root: with two crates in a row the offsets are -0.5 and +0.5
          // sides, so an upper row rests over the joints of the row below.
          go.transform().SetLocalPosition({(static_cast<float>(i) - 0.5f * static_cast<float>(cx - 1)) * side,
                                           static_cast<float>(layer) * side,
                                           (static_cast<float>(j) - 0.5f * static_cast<float>(cz - 1)) * side});
          // Turns each crate by up to 6 degrees either way.
          go.transform().SetLocalRotation(engine::QuatFromEuler({0.0f, (kit::Hash01(seed, u) - 0.5f) * 12.0f, 0.0f}));
          go.transform().SetLocalScale(glm::vec3(scale));
          // Modulo 2 uses only the first two crate looks; the third never appears in a stack.
          Renderer(go, kit::CrateMesh(static_cast<int>(kit::Hash(seed, u, 3) % 2u)), color);
        }
      }
    }
  }
  return root;
}

engine::GameObject& BuildAreaMarker(engine::Scene& scene, engine::Transform& parent, float radius, glm::vec4 color) {
  // The ring has an outer radius of 1, so scaling x and z by `radius` puts its edge exactly there.
  // The rim's width grows along with it, to a tenth of the radius.
  static const MeshPtr ring = kit::Share(RingAndFill(0.9f, 1.0f, 1.0f, 0.22f, 64));
  engine::GameObject& go = scene.CreateGameObject("AreaMarker", &parent);
  go.transform().SetLocalPosition({0.0f, 0.03f, 0.0f});
  // A zero or negative radius becomes 0.01, so the marker is never collapsed or mirrored.
  go.transform().SetLocalScale({std::max(radius, 0.01f), 1.0f, std::max(radius, 0.01f)});
  auto& r = Renderer(go, ring, color);
  r.castShadows = false;
  r.transparent = true;
  return go;
}

// Places a pad of fixed size at a world position, without a parent. The mesh is built once in
// white and tinted through each renderer's colour.
engine::GameObject& BuildSpawnMarker(engine::Scene& scene, glm::vec3 position, glm::vec4 color) {
  static const MeshPtr pad = [] {
    Mesh m = RingAndFill(0.66f, 0.8f, 0.95f, 0.28f, 40);
    // Four chevrons pointing at the centre.
    for (int k = 0; k < 4; ++k) {
      const float a = kTwoPi * static_cast<float>(k) / 4.0f;
      const glm::vec3 d(std::cos(a), 0.0f, std::sin(a)), t(-d.z, 0.0f, d.x);
      // The tip lies 0.3 from the centre, the wings at 0.52 and the notch between them at 0.44, so
      // the chevron stays within the fill, which ends at 0.66.
      const glm::vec3 tip = d * 0.3f, l = d * 0.52f + t * 0.14f, r = d * 0.52f - t * 0.14f, back = d * 0.44f;
      const glm::vec4 c(1.0f, 1.0f, 1.0f, 0.95f);
      // Chevrons sit a hair above the fill so the two never fight.
      const glm::vec3 lift(0.0f, 0.004f, 0.0f);
      // Two triangles share the line from tip to notch, one for each wing.
      kit::Tri(m, tip + lift, l + lift, back + lift, c, -kUp);
      kit::Tri(m, tip + lift, back + lift, r + lift, c, -kUp);
    }
    return kit::Share(std::move(m));
  }();
  engine::GameObject& go = scene.CreateGameObject("SpawnMarker");
  go.transform().SetPosition(position + glm::vec3(0.0f, 0.035f, 0.0f));
  auto& r = Renderer(go, pad, color);
  r.castShadows = false;
  r.transparent = true;
  return go;
}

}  // namespace game

/*
 * Builds the game's procedural visuals (fighters, swords, mobs, props, scenery and markers) in a
 * bare scene and inspects the resulting objects and meshes. Shared helpers walk the renderers
 * under a root, measure world bounds and check that triangles are sound and wound outwards. The
 * fixture gives each test a fresh engine, a loaded scene and a holder object to parent the visuals
 * to. Tests that involve animation step the engine frame by frame before they look at the outcome.
 * Several tests compare mesh pointers, to show either that meshes are shared or that looks really
 * differ.
 */
#include <gtest/gtest.h>

#include "game/support/ColorMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/arena/Looks.h"

namespace {

using engine::GameObject;
using engine::HumanBone;
using engine::Mesh;
using engine::MeshRenderer;

// An axis-aligned box that starts inverted, so the first point folded in sets both corners. If no
// point is added, size() is hugely negative, which a lower-bound expectation on it would catch.
struct Bounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};
  [[nodiscard]] glm::vec3 size() const { return max - min; }
};

// The pointers belong to the objects under `root`, so callers use them before destroying the look
// they came from.
std::vector<MeshRenderer*> RenderersUnder(const GameObject& root) {
  std::vector<MeshRenderer*> out;
  root.GetComponentsInChildren(out);
  return out;
}

// World-space bounds of every active renderer under `root` (blend shapes at rest).
Bounds WorldBounds(const GameObject& root) {
  Bounds b;
  for (MeshRenderer* r : RenderersUnder(root)) {
    const glm::mat4& m = r->transform().localToWorldMatrix();
    for (const glm::vec3& p : r->mesh->positions) {
      // The fourth component of 1 makes the matrix apply its translation as well as rotation and
      // scale. Each vertex is transformed, so the box stays tight for rotated parts too.
      const glm::vec3 w(m * glm::vec4(p, 1.0f));
      b.min = glm::min(b.min, w);
      b.max = glm::max(b.max, w);
    }
  }
  return b;
}

// `t` is the position of the triangle's first corner in the index list, not the triangle's number,
// so callers step by three. The result is left unnormalised: its direction follows the winding and
// its length is twice the triangle's area, which the colour helpers use as a weight.
glm::vec3 FaceNormal(const Mesh& m, std::size_t t) {
  const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
  return glm::cross(b - a, c - a);
}

// Sizes agree, indices are in range and every triangle is flat shaded with its winding matching
// its normal; `closed` meshes (made of closed parts) also enclose a positive volume, which an
// inside-out part would eat into.
void ExpectWellFormed(const Mesh& m, bool closed, const std::string& what) {
  // The assertions below leave only this helper when they fail. The calling test carries on, so
  // its later lines still run.
  SCOPED_TRACE(what);
  ASSERT_FALSE(m.Empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.colors.size(), m.positions.size());
  // Comes before any lookup through the indices; an index out of range would make the loops below
  // read past the vertex arrays.
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.VertexCount());
  float volume = 0.0f;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 cross = FaceNormal(m, t);
    // A triangle without area has a zero cross product, and normalising that would give NaN in the
    // comparison below.
    ASSERT_GT(glm::length(cross), 0.0f) << "degenerate triangle " << t / 3;
    const glm::vec3 face = glm::normalize(cross);
    for (int k = 0; k < 3; ++k) {
      // A dot product of 0.99 allows about 8 degrees between the stored normal and the face.
      // Testing all three corners is what shows the triangle is flat shaded.
      ASSERT_GT(glm::dot(face, m.normals[m.indices[t + k]]), 0.99f) << "normal against winding, triangle " << t / 3;
    }
    // Each term is six times the signed volume of the tetrahedron between the origin and the
    // triangle. For corners (1,0,0), (0,1,0) and (0,0,1) it is 1, for a volume of 1/6. Over a
    // closed surface the parts outside cancel, leaving the enclosed volume wherever the origin is.
    // Only the sign matters here, so the sum is not divided by six.
    volume +=
        glm::dot(m.positions[m.indices[t]], glm::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]]));
  }
  // For an open sheet the sum depends on where the origin lies, so its sign says nothing about the
  // winding.
  if (closed) {
    EXPECT_GT(volume, 0.0f) << "encloses no volume: faces wound inwards";
  }
}

// Per-part check: the signed volume of each closed part must be positive, so no single part is
// inside out even when its neighbours outweigh it. Parts are found as connected triangle islands
// over welded positions.
void ExpectNoInsideOutPart(const Mesh& m, const std::string& what) {
  SCOPED_TRACE(what);
  // Flat shading needs separate vertices for each face, so neighbouring triangles need not share
  // indices. Vertices are matched by position instead, each distinct position getting one small
  // number.
  std::map<std::tuple<long, long, long>, int> weld;
  std::vector<int> id(m.positions.size());
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    // Rounds to a grid of 0.00001 units, so corners that differ only by float noise normally count
    // as the same point.
    const glm::vec3 q = glm::round(m.positions[i] * 1e5f);
    // The map's size before insertion is the next free number. If the position is already known,
    // emplace inserts nothing and returns the existing entry, so positions A, B, A get the numbers
    // 0, 1, 0.
    id[i] = weld.emplace(std::make_tuple(static_cast<long>(q.x), static_cast<long>(q.y), static_cast<long>(q.z)),
                         static_cast<int>(weld.size()))
                .first->second;
  }
  // A union-find forest: each welded point starts as the root of its own island, and points with
  // the same root belong together.
  std::vector<int> parent(weld.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  // Follows parents up to the root and shortens the chain on the way by pointing each visited node
  // at its grandparent, which keeps later lookups quick.
  const auto find = [&](int x) {
    while (parent[static_cast<std::size_t>(x)] != x)
      x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    return x;
  };
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const int a = find(id[m.indices[t]]);
    // Hangs the islands of the second and third corner under the root of the first. If they
    // already share that root, it is simply assigned to itself.
    for (int k = 1; k < 3; ++k) parent[static_cast<std::size_t>(find(id[m.indices[t + k]]))] = a;
  }
  // Keyed by island root. This must wait until all triangles are joined, because roots can still
  // change before then.
  std::map<int, double> volume;
  // Counts each directed edge within its island. In a closed surface with consistent winding, two
  // neighbouring triangles run along their common edge in opposite directions.
  std::map<int, std::map<std::pair<int, int>, int>> edges;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const int island = find(id[m.indices[t]]);
    const glm::dvec3 a(m.positions[m.indices[t]]), b(m.positions[m.indices[t + 1]]), c(m.positions[m.indices[t + 2]]);
    volume[island] += glm::dot(a, glm::cross(b, c));
    // The remainder closes the loop: for k = 2 the edge runs from the third corner back to the
    // first.
    for (int k = 0; k < 3; ++k) ++edges[island][{id[m.indices[t + k]], id[m.indices[t + (k + 1) % 3]]}];
  }
  for (const auto& [island, v] : volume) {
    // Only islands that are closed (every edge met once each way) have a meaningful volume.
    bool closed = true;
    for (const auto& [e, n] : edges[island]) {
      const auto back = edges[island].find({e.second, e.first});
      // One missing reverse edge marks a hole. A count above one arises, for example, when two
      // parts touch along a whole edge and are welded together there; such an island is left out
      // of the sign check.
      if (n != 1 || back == edges[island].end() || back->second != 1) {
        closed = false;
        break;
      }
    }
    if (closed) {
      EXPECT_GT(v, 0.0) << "a closed part is wound inside out";
    }
  }
}

float Hue(glm::vec3 c) { return game::test::Hue(c, 1e-5f); }

// Applies the standard sRGB transfer curve to each channel, so hues can be compared as they appear
// on screen. The step is 0 below 0.0031308, picking the straight segment, and 1 from there on,
// picking the power curve. Linear 0.5 becomes about 0.735. Channels must not be negative, as the
// power would be undefined.
glm::vec3 ToSrgb(glm::vec3 linear) {
  return glm::mix(linear * 12.92f, 1.055f * glm::pow(linear, glm::vec3(1.0f / 2.4f)) - 0.055f,
                  glm::step(glm::vec3(0.0031308f), linear));
}

using game::test::HueDistance;

// Area-weighted mean colour of a mesh.
glm::vec3 MeanColour(const Mesh& m) {
  // The weights are twice the true areas, but the factor cancels in the final division. The mesh
  // needs at least one triangle with area, or the result is zero divided by zero.
  glm::vec3 sum(0.0f);
  float area = 0.0f;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const float a = glm::length(FaceNormal(m, t));
    // The first corner speaks for the whole triangle, which assumes faces of one colour.
    sum += glm::vec3(m.colors[m.indices[t]]) * a;
    area += a;
  }
  return sum / area;
}

// The colour covering the largest area of a mesh.
glm::vec4 DominantColour(const Mesh& m) {
  // Groups triangles by colour cut down to whole steps of 1/255 per channel, with alpha left out
  // of the key. The pair holds the area gathered so far and a full-precision sample of the colour.
  std::map<std::tuple<int, int, int>, std::pair<float, glm::vec4>> area;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec4 c = m.colors[m.indices[t]];
    const auto key =
        std::make_tuple(static_cast<int>(c.r * 255.0f), static_cast<int>(c.g * 255.0f), static_cast<int>(c.b * 255.0f));
    auto& slot = area[key];
    slot.first += glm::length(FaceNormal(m, t));
    // Keeps the original floats rather than the rounded key, so the result can be compared exactly
    // with a look's card colour.
    slot.second = c;
  }
  // The mesh must have a triangle, since the first entry is dereferenced. Only a strictly larger
  // area replaces the best, so on a tie the entry with the smallest key stays.
  auto best = area.begin();
  for (auto it = area.begin(); it != area.end(); ++it) {
    if (it->second.first > best->second.first) best = it;
  }
  return best->second.second;
}

// GoogleTest creates a new fixture for each test, so objects and scene state do not carry over.
// The raw pointers refer to things inside the engine and are usable only after SetUp.
struct LooksFixture : ::testing::Test {
  engine::Engine engine;
  engine::Scene* scene = nullptr;
  GameObject* holder = nullptr;

  void SetUp() override {
    // The scene's builder does nothing, so what a test finds in it was made by the fixture or the
    // test itself. It has to be registered before it can be loaded by index and fetched as the
    // active scene.
    engine.AddScene({"looks", [](engine::Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
    // Stands in for the fighter or other object that would normally carry a visual. The tests
    // parent looks to its transform.
    holder = &scene->CreateGameObject("Holder");
  }
};

// ---- Fighters -------------------------------------------------------------------------------

struct HeroCase {
  int index;
  const char* name;
  float hue;  // of the card colour as shown on screen (sRGB), degrees
};

// Expected names and hues by look index. The two closest entries are 28 and 48, only 20 degrees
// apart. With 12 degrees of tolerance each they could still meet, so a later test measures the
// gaps between the real colours.
constexpr HeroCase kHeroCases[] = {{0, "Blaze", 28}, {1, "Tide", 215},  {2, "Sprout", 122}, {3, "Blossom", 333},
                                   {4, "Sunny", 48}, {5, "Frost", 187}, {6, "Shade", 265},  {7, "Ember", 2}};

// Builds each fighter in turn and checks rig, colour, mesh soundness and size. These are
// properties that animation, hit flash and scaling depend on.
TEST_F(LooksFixture, EveryHeroLookIsARiggedColouredFighter) {
  // A look added without a row in the table fails here instead of going untested.
  ASSERT_EQ(std::size(kHeroCases), static_cast<std::size_t>(game::kHeroLookCount));
  for (const HeroCase& tc : kHeroCases) {
    SCOPED_TRACE(tc.name);
    GameObject& look = game::BuildHeroLook(*scene, holder->transform(), tc.index);
    EXPECT_EQ(look.name(), "Look" + std::to_string(tc.index));
    EXPECT_EQ(look.transform().parent(), &holder->transform());
    EXPECT_STREQ(game::HeroLookName(tc.index), tc.name);

    auto* animator = look.GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->controller(), nullptr);
    // Checked before any frame is stepped, so the animator must already be in Idle when the
    // builder returns.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
    const engine::Skeleton& rig = animator->skeleton();
    ASSERT_EQ(rig.kind(), engine::Skeleton::Kind::Humanoid);
    for (HumanBone b : engine::kAllHumanBones) {
      // A missing bone stops the test, because the next line goes through the pointer. Being a
      // child of the look keeps the skeleton moving with the fighter.
      ASSERT_NE(rig.GetBone(b), nullptr) << engine::HumanBoneName(b);
      EXPECT_TRUE(rig.GetBone(b)->IsChildOf(look.transform()));
    }
    ASSERT_NE(rig.swordPivot(), nullptr);

    // The hit flash looks for the first renderer: the torso, on the spine.
    MeshRenderer* first = look.GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->transform(), rig.GetBone(HumanBone::Spine));
    // The comparison is exact: the colour covering most of the torso has to be the very value that
    // HeroLookColor returns, not merely a similar one.
    EXPECT_EQ(DominantColour(*first->mesh), game::HeroLookColor(tc.index)) << "the tunic is not the card colour";
    // The card colour is linear, so it is converted to sRGB before its hue is compared with the
    // on-screen value in the table.
    EXPECT_LT(HueDistance(Hue(ToSrgb(glm::vec3(game::HeroLookColor(tc.index)))), tc.hue), 12.0f);

    // Head, torso, two arms and two legs in at least two pieces each.
    const auto renderers = RenderersUnder(look);
    // Head and torso make two pieces, and four limbs of two pieces each make eight more.
    EXPECT_GE(renderers.size(), 10u);
    for (HumanBone b : {HumanBone::Head, HumanBone::LeftUpperArm, HumanBone::RightLowerArm, HumanBone::LeftUpperLeg,
                        HumanBone::RightLowerLeg}) {
      const GameObject& bone = rig.GetBone(b)->gameObject();
      EXPECT_NE(bone.GetComponentInChildren<MeshRenderer>(), nullptr) << engine::HumanBoneName(b) << " carries nothing";
    }
    for (MeshRenderer* r : renderers) {
      ExpectWellFormed(*r->mesh, true, r->gameObject().name());
      ExpectNoInsideOutPart(*r->mesh, r->gameObject().name());
    }

    // About 0.9 tall at scale 1, feet on the origin.
    const Bounds b = WorldBounds(look);
    EXPECT_NEAR(b.min.y, 0.0f, 0.015f);
    EXPECT_GT(b.max.y, 0.84f);
    EXPECT_LT(b.max.y, 1.02f);
    EXPECT_LT(b.size().x, 0.75f);
    // Removes the look before the next one is built under the same holder, so the fighters do not
    // pile up in the scene.
    scene->Destroy(look);
  }
}

TEST_F(LooksFixture, HeroLooksDifferFromEachOther) {
  std::vector<glm::vec3> cards;
  // Distinct addresses prove distinct meshes only while the meshes stay alive. The looks are
  // deliberately kept until the test ends, so an address cannot be freed and used again.
  std::set<const Mesh*> heads, torsos;
  for (int i = 0; i < game::kHeroLookCount; ++i) {
    cards.emplace_back(game::HeroLookColor(i));
    GameObject& look = game::BuildHeroLook(*scene, holder->transform(), i);
    torsos.insert(look.GetComponentInChildren<MeshRenderer>()->mesh.get());
    // The path follows the bone chain from the hips up to the object carrying the head mesh.
    // Renaming or inserting a bone on the way makes Find fail, and its result is dereferenced
    // directly.
    heads.insert(look.transform()
                     .Find("Hips/Spine/Chest/UpperChest/Neck/Head/HeadPart")
                     ->gameObject()
                     .GetComponent<MeshRenderer>()
                     ->mesh.get());
  }
  // The totals are written as literals, so adding a look means changing them here as well.
  EXPECT_EQ(torsos.size(), 8u);
  EXPECT_EQ(heads.size(), 8u);
  for (int i = 0; i < game::kHeroLookCount; ++i) {
    // Starting at i + 1 visits each pair once, 28 pairs for eight looks, and never compares a look
    // with itself.
    for (int j = i + 1; j < game::kHeroLookCount; ++j) {
      const float hueGap =
          HueDistance(Hue(ToSrgb(cards[static_cast<std::size_t>(i)])), Hue(ToSrgb(cards[static_cast<std::size_t>(j)])));
      EXPECT_GT(hueGap, 15.0f) << game::HeroLookName(i) << " and " << game::HeroLookName(j) << " look alike";
    }
  }
}

// Runs the same checks on fighters and mobs through a pointer to their builder. Building a look
// repeatedly must reuse its meshes, and an index outside the range must wrap round.
TEST_F(LooksFixture, LooksShareTheirMeshesAndWrapTheirIndex) {
  struct Case {
    const char* what;
    GameObject& (*build)(engine::Scene&, engine::Transform&, int);
    int count;
    const char* prefix;
  };
  for (const Case& tc : {Case{"hero", game::BuildHeroLook, game::kHeroLookCount, "Look"},
                         Case{"mob", game::BuildMobLook, game::kMobLookCount, "Mob"}}) {
    SCOPED_TRACE(tc.what);
    for (int i = 0; i < tc.count; ++i) {
      // Builds index i and index i + count, which have to be the same look. The renderers are
      // compared pairwise, so both builds must also produce them in the same order.
      const auto a = RenderersUnder(tc.build(*scene, holder->transform(), i));
      const auto b = RenderersUnder(tc.build(*scene, holder->transform(), i + tc.count));
      // Stops before the loop below could index past the end of the second list.
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k]->mesh, b[k]->mesh) << "a mesh was built twice";
    }
    // Minus one has to give the last look, for instance Look7 with eight heroes. A plain C++
    // remainder would leave -1 as it is, so negative indices need their own handling.
    EXPECT_EQ(tc.build(*scene, holder->transform(), -1).name(), tc.prefix + std::to_string(tc.count - 1));
  }
}

TEST_F(LooksFixture, HeroIdleHoldsTheSwordPivotInTheRightHand) {
  GameObject& look = game::BuildHeroLook(*scene, holder->transform(), 0);
  // Lets the animator run before measuring, so the comparison is made on the animated pose and not
  // on the pose the look was built in.
  engine.StepFrames(10);
  const engine::Skeleton& rig = look.GetComponent<engine::Animator>()->skeleton();
  EXPECT_LT(glm::distance(rig.swordPivot()->position(), rig.GetBone(HumanBone::RightHand)->position()), 1e-4f);
}

// ---- Swords ---------------------------------------------------------------------------------

float SpanX(const Mesh& m, float weight) {
  // Width of the mesh along x with its first blend shape applied at `weight`. The mesh must have a
  // blend shape with one delta per vertex; the sword test asserts both before calling this.
  float lo = 1e30f, hi = -1e30f;
  for (std::size_t i = 0; i < m.VertexCount(); ++i) {
    // Weights are percentages. If a 0.55 long sword reaches 2.2 times its length at weight 100, it
    // grows by 0.66 in full and by 0.33 at weight 50.
    const float x = m.positions[i].x + m.blendShapes[0].deltaPositions[i].x * weight / 100.0f;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi - lo;
}

// Checks each sword level for its place in the hierarchy, its mesh and its lengthening shape.
// Growing the sword must stretch the blade and leave the part in the hand alone.
TEST_F(LooksFixture, SwordLevelsLengthenOnlyTheirBladeAlongX) {
  game::BuildSwordVisuals(*scene, holder->transform());
  // The loop fetches children by level number, so the count has to be right before it starts. It
  // also means the builder adds nothing else under the parent.
  ASSERT_EQ(holder->transform().childCount(), game::kSwordLevels);
  std::set<const Mesh*> meshes;
  std::set<std::size_t> triangleCounts;
  for (int level = 0; level < game::kSwordLevels; ++level) {
    SCOPED_TRACE(level);
    GameObject& sword = holder->transform().GetChild(level)->gameObject();
    EXPECT_EQ(sword.name(), "Sword" + std::to_string(level));
    EXPECT_EQ(sword.activeSelf(), level == 0) << "only the first level starts shown";
    EXPECT_EQ(sword.transform().childCount(), 0);
    const auto renderers = sword.GetComponents<MeshRenderer>();
    ASSERT_EQ(renderers.size(), 1u);
    // Lengthening works through a blend shape, so the renderer has to be the skinned kind.
    ASSERT_NE(dynamic_cast<engine::SkinnedMeshRenderer*>(renderers[0]), nullptr);
    const Mesh& m = *renderers[0]->mesh;
    EXPECT_EQ(renderers[0]->mesh, game::SwordMesh(level));
    meshes.insert(&m);
    triangleCounts.insert(m.TriangleCount());
    ExpectWellFormed(m, true, "sword");
    ExpectNoInsideOutPart(m, "sword");

    ASSERT_FALSE(m.blendShapes.empty());
    EXPECT_EQ(m.blendShapes[0].name, game::kSwordLengthShape);
    // There must be one delta per vertex, because the loop below reads both arrays with the same
    // index.
    ASSERT_EQ(m.blendShapes[0].deltaPositions.size(), m.VertexCount());
    Bounds rest;
    for (std::size_t i = 0; i < m.VertexCount(); ++i) {
      // Measures the resting box and at the same time checks that the shape moves vertices only
      // forwards along x. A sideways delta would thicken or bend the blade as it grows.
      const glm::vec3 p = m.positions[i], d = m.blendShapes[0].deltaPositions[i];
      rest.min = glm::min(rest.min, p);
      rest.max = glm::max(rest.max, p);
      EXPECT_EQ(d.y, 0.0f);
      EXPECT_EQ(d.z, 0.0f);
      EXPECT_GE(d.x, 0.0f);
      // Grip and guard (everything up to the guard's front) stay where they are.
      if (p.x < 0.05f) {
        EXPECT_EQ(d.x, 0.0f) << "vertex at x " << p.x << " moves";
      }
    }
    // Grip at the origin, blade along +x, flat facing up and down.
    EXPECT_LT(rest.min.x, 0.0f);
    EXPECT_GT(rest.max.x, 0.4f);
    // The minimum is negative, so this limits how far the grip reaches behind the origin to 0.15,
    // against at least 0.4 in front of it.
    EXPECT_LT(-rest.min.x, 0.15f);
    EXPECT_LT(rest.size().y, rest.size().z) << "the blade's flat should face up";
    // The two ends cancel when the sword is centred on z = 0, so their sum measures how far it is
    // off centre.
    EXPECT_NEAR(rest.min.z + rest.max.z, 0.0f, 0.02f);
    EXPECT_NEAR(SpanX(m, 0.0f), 0.55f, 0.05f);
    EXPECT_NEAR(SpanX(m, 100.0f) / SpanX(m, 0.0f), 2.2f, 0.08f);
  }
  EXPECT_EQ(meshes.size(), static_cast<std::size_t>(game::kSwordLevels)) << "levels share a mesh";
  // Different meshes alone could be recoloured copies. Asking for at least six different triangle
  // counts requires real differences in shape.
  EXPECT_GE(triangleCounts.size(), 6u) << "levels barely differ in build";

  // Built twice, the swords reuse the same meshes.
  GameObject& other = scene->CreateGameObject("Other");
  // A second set under another parent shows that the meshes come from a shared store and not from
  // each call.
  game::BuildSwordVisuals(*scene, other.transform());
  for (int level = 0; level < game::kSwordLevels; ++level) {
    EXPECT_EQ(other.transform().GetChild(level)->gameObject().GetComponent<MeshRenderer>()->mesh,
              game::SwordMesh(level));
  }
}

// The trail is a separate mesh that must lengthen in step with the sword, or the streak would end
// short of the blade's tip or run past it.
TEST_F(LooksFixture, SwordTrailStretchesWithTheBlade) {
  const auto trail = game::SwordTrailMesh();
  // Asking twice must return the same mesh, not a second copy.
  ASSERT_EQ(trail, game::SwordTrailMesh());
  ExpectWellFormed(*trail, false, "trail");
  ASSERT_FALSE(trail->blendShapes.empty());
  EXPECT_EQ(trail->blendShapes[0].name, game::kSwordLengthShape);
  // One level serves as the reference for the tip position.
  const Mesh& sword = *game::SwordMesh(3);
  // The front end of a mesh along x at a given blend weight. The start is irrelevant here because
  // only the tips have to meet.
  const auto tip = [](const Mesh& m, float weight) {
    float hi = -1e30f;
    for (std::size_t i = 0; i < m.VertexCount(); ++i) {
      hi = std::max(hi, m.positions[i].x + m.blendShapes[0].deltaPositions[i].x * weight / 100.0f);
    }
    return hi;
  };
  // The halfway weight is tested too, so the two shapes have to agree while the sword is growing
  // and not only at its two extremes.
  for (float w : {0.0f, 50.0f, 100.0f}) EXPECT_NEAR(tip(*trail, w), tip(sword, w), 1e-4f) << w;
  // Double sided: as many faces look up as down; alpha rises towards the tip.
  int up = 0, down = 0;
  // The conditional expression yields the counter itself, so the increment applies to whichever
  // side the face looks at.
  for (std::size_t t = 0; t + 2 < trail->indices.size(); t += 3) (FaceNormal(*trail, t).y > 0.0f ? up : down)++;
  EXPECT_EQ(up, down);
  // Each value starts at the extreme that fails. If no vertex lies near the root, 1 remains on the
  // left of the comparison, and if none lies near the tip, 0 remains on the right.
  float rootAlpha = 1.0f, tipAlpha = 0.0f;
  for (std::size_t i = 0; i < trail->VertexCount(); ++i) {
    if (trail->positions[i].x < 0.1f) rootAlpha = std::min(rootAlpha, trail->colors[i].a);
    if (trail->positions[i].x > 0.43f) tipAlpha = std::max(tipAlpha, trail->colors[i].a);
  }
  EXPECT_LT(rootAlpha, tipAlpha);
}

// ---- Mobs -----------------------------------------------------------------------------------

struct MobCase {
  int index;
  const char* name;
  // The number of legs, and whether arms and a tail exist, are compared with what the creature's
  // rig reports.
  int legs;
  bool arms;
  bool tail;
};

// Expected build by look index. The order matters, since both the name and the lookup by name have
// to give back the same number.
constexpr MobCase kMobCases[] = {{0, "Slime", 0, false, false},    {1, "Beetle", 6, false, false},
                                 {2, "Bat", 2, true, false},       {3, "Golem", 2, true, false},
                                 {4, "Mushroom", 2, false, false}, {5, "Wolf", 4, false, true},
                                 {6, "Spider", 8, false, false},   {7, "Imp", 2, true, true}};

// Takes each creature through the same steps: name lookup, rig, meshes, size, then a short run of
// its animations. Sizes and colours are collected on the way and compared between creatures at the
// end.
TEST_F(LooksFixture, EveryMobLookIsARiggedCreature) {
  ASSERT_EQ(std::size(kMobCases), static_cast<std::size_t>(game::kMobLookCount));
  std::vector<glm::vec3> sizes, colours;
  for (const MobCase& tc : kMobCases) {
    SCOPED_TRACE(tc.name);
    EXPECT_STREQ(game::MobLookName(tc.index), tc.name);
    std::string lower = tc.name;
    // The detour through unsigned char is needed because std::tolower is undefined for negative
    // values, which a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(game::MobLookIndex(lower), tc.index);
    EXPECT_EQ(game::MobLookIndex(tc.name), tc.index);
    GameObject& mob = game::BuildMobLook(*scene, holder->transform(), tc.index);
    EXPECT_EQ(mob.name(), "Mob" + std::to_string(tc.index));
    auto* animator = mob.GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->controller(), nullptr);
    const engine::Skeleton& rig = animator->skeleton();
    ASSERT_EQ(rig.kind(), engine::Skeleton::Kind::Creature);
    const engine::CreatureParts& parts = rig.creature();
    EXPECT_EQ(parts.legs.size(), static_cast<std::size_t>(tc.legs));
    // A negative bone index means the creature has no such arm.
    EXPECT_EQ(parts.leftArm >= 0, tc.arms);
    EXPECT_EQ(!parts.tail.empty(), tc.tail);

    MeshRenderer* first = mob.GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->transform(), rig.Bone(parts.body)) << "the first renderer is not the body";
    // Every limb the rig moves has something to show.
    std::vector<int> limbs;
    for (const engine::CreatureLeg& leg : parts.legs) limbs.push_back(leg.bone);
    for (int bone : {parts.leftArm, parts.rightArm}) {
      if (bone >= 0) limbs.push_back(bone);
    }
    limbs.insert(limbs.end(), parts.tail.begin(), parts.tail.end());
    for (int bone : limbs) {
      EXPECT_NE(rig.Bone(bone)->gameObject().GetComponentInChildren<MeshRenderer>(), nullptr)
          << rig.Rest(bone)->name << " carries nothing";
    }
    for (MeshRenderer* r : RenderersUnder(mob)) {
      ExpectWellFormed(*r->mesh, true, r->gameObject().name());
      ExpectNoInsideOutPart(*r->mesh, r->gameObject().name());
    }
    const Bounds b = WorldBounds(mob);
    EXPECT_GT(b.max.y, 0.6f);
    EXPECT_LT(b.max.y, 1.2f);
    EXPECT_GT(b.min.y, -0.02f) << "sinks into the ground";
    sizes.push_back(b.size());
    // Taken from the body while the mob still exists; after Destroy the renderer pointer must not
    // be used.
    colours.push_back(MeanColour(*first->mesh));

    // It walks, strikes and dies without trouble.
    animator->SetTrigger("Move");
    engine.StepFrames(5);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Move"));
    animator->SetTrigger("Die");
    // Eighty frames later the mob must still be in Die, so the state may not fall back to Idle or
    // Move when the clip is over.
    engine.StepFrames(80);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Die"));
    scene->Destroy(mob);
  }
  EXPECT_EQ(game::MobLookIndex("dragon"), -1);
  // A mere beginning of "slime" must not match, so the lookup has to compare whole names.
  EXPECT_EQ(game::MobLookIndex("slim"), -1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t j = i + 1; j < sizes.size(); ++j) {
      // The length of the difference between two box sizes. Creatures may agree on one axis as
      // long as the others set them apart.
      EXPECT_GT(glm::length(sizes[i] - sizes[j]), 0.06f)
          << kMobCases[i].name << " and " << kMobCases[j].name << " have the same silhouette box";
      EXPECT_GT(glm::length(colours[i] - colours[j]), 0.05f)
          << kMobCases[i].name << " and " << kMobCases[j].name << " have the same body colour";
    }
  }
}

// ---- Props ----------------------------------------------------------------------------------

TEST_F(LooksFixture, PropsStandOnTheirOriginAtAboutAMetre) {
  // Each kind must come in at least two variants with a mesh of their own, stand on the ground and
  // be roughly a metre tall, so that they can be placed by position alone.
  for (const char* kind : {"crate", "barrel", "vase", "crystal"}) {
    ASSERT_GE(game::PropVariantCount(kind), 2) << kind;
    std::set<const Mesh*> variants;
    for (int v = 0; v < game::PropVariantCount(kind); ++v) {
      SCOPED_TRACE(std::string(kind) + std::to_string(v));
      GameObject& prop = game::BuildPropVisual(*scene, holder->transform(), kind, v);
      EXPECT_EQ(prop.name(), kind + std::to_string(v));
      EXPECT_EQ(prop.transform().parent(), &holder->transform());
      const auto renderers = RenderersUnder(prop);
      ASSERT_FALSE(renderers.empty());
      ASSERT_NE(prop.GetComponent<MeshRenderer>(), nullptr) << "the root carries the main renderer";
      // Only the root's mesh is collected, so the variants have to differ in their main piece and
      // not just in an attached detail.
      variants.insert(prop.GetComponent<MeshRenderer>()->mesh.get());
      for (MeshRenderer* r : renderers) {
        ExpectWellFormed(*r->mesh, true, r->gameObject().name());
        ExpectNoInsideOutPart(*r->mesh, r->gameObject().name());
      }
      const Bounds b = WorldBounds(prop);
      EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
      EXPECT_GE(b.max.y, 0.8f);
      EXPECT_LE(b.max.y, 1.2f);
      EXPECT_LT(std::max(b.size().x, b.size().z), 1.2f);
    }
    EXPECT_EQ(variants.size(), static_cast<std::size_t>(game::PropVariantCount(kind))) << kind;
  }
  EXPECT_EQ(game::PropVariantCount("piano"), 0);
  // Variants wrap; an unknown kind is reported and drawn as a crate.
  EXPECT_EQ(game::BuildPropVisual(*scene, holder->transform(), "barrel", -1).name(),
            "barrel" + std::to_string(game::PropVariantCount("barrel") - 1));
  std::vector<std::string> warnings;
  // The callback writes into the local vector by reference, so it has to be removed before that
  // vector goes out of scope.
  const int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view text) {
    if (level == engine::Log::Level::Warning) warnings.emplace_back(text);
  });
  // The fallback keeps the requested variant: variant 1 of an unknown kind becomes crate1, not
  // crate0.
  EXPECT_EQ(game::BuildPropVisual(*scene, holder->transform(), "piano", 1).name(), "crate1");
  engine::Log::RemoveListener(listener);
  // Exactly one warning is expected, and the next line reads it, so an empty list must stop the
  // test here.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("piano"), std::string::npos);
}

// ---- Scenery --------------------------------------------------------------------------------

void ExpectFlatAndFacingUp(const MeshRenderer& r, const std::string& what) {
  SCOPED_TRACE(what);
  // Checked as an open mesh, since a single layer encloses no volume.
  ExpectWellFormed(*r.mesh, false, what);
  // A y of 0.9 allows a tilt of about 26 degrees. The well-formed check has tied the winding to
  // the normals, so this also shows that the faces are wound to be seen from above.
  for (const glm::vec3& n : r.mesh->normals) ASSERT_GT(n.y, 0.9f) << "a face of a flat layer does not face up";
}

// The second component of the size is the depth along z. With 20 by 30 the arena spans x -10 to 10
// and z -15 to 15.
TEST_F(LooksFixture, GroundIsACheckeredFieldInsideASandyBorder) {
  const glm::vec2 size(20.0f, 30.0f);
  const glm::vec4 grass(0.2f, 0.6f, 0.1f, 1.0f);
  GameObject& ground = game::BuildGround(*scene, size, grass);
  auto* r = ground.GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->castShadows);
  ExpectFlatAndFacingUp(*r, "ground");
  for (MeshRenderer* any : RenderersUnder(ground)) EXPECT_FALSE(any->castShadows);

  // Inside the arena: two tones near the grass colour. Just outside it: sand.
  std::set<std::tuple<int, int, int>> tones;
  int sand = 0;
  const Mesh& m = *r->mesh;
  Bounds b;
  for (std::size_t i = 0; i < m.VertexCount(); ++i) {
    const glm::vec3 p = m.positions[i];
    const glm::vec4 c = m.colors[i];
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
    EXPECT_EQ(p.y, 0.0f);
    // Drawn in by a centimetre, because vertices exactly on the edge can belong to the sand next
    // to it.
    if (std::fabs(p.x) < size.x * 0.5f - 0.01f && std::fabs(p.z) < size.y * 0.5f - 0.01f) {
      EXPECT_LT(glm::length(glm::vec3(c - grass)), 0.12f) << "grass strays from the given colour";
      tones.insert({static_cast<int>(c.r * 40.0f), static_cast<int>(c.g * 40.0f), static_cast<int>(c.b * 40.0f)});
    }
    // Looks at a strip along the +z side only, from z 15.01 to 16.6 with this size.
    if (std::fabs(p.x) < size.x * 0.5f && p.z > size.y * 0.5f + 0.01f && p.z < size.y * 0.5f + 1.6f) {
      // Sand has red close to green or above it, and above blue. The grass used here fails that,
      // as its red of 0.2 is below 0.8 times its green of 0.6.
      sand += c.r > c.g * 0.8f && c.r > c.b ? 1 : 0;
    }
  }
  EXPECT_GE(tones.size(), 2u) << "no checker";
  EXPECT_GT(sand, 0) << "no sandy border";
  EXPECT_GT(b.min.x, -1000.0f);
  // With a width of 20 the field has to reach beyond x -20, and by the line above it must still
  // end before -1000.
  EXPECT_LT(b.min.x, -size.x * 0.5f - 10.0f) << "the field should reach well past the arena so no sky shows";
  EXPECT_LT(b.min.z, -size.y * 0.5f - 10.0f);
}

// A pond is a stack of flat layers found by child name, such as Surface, Foam, DropOff, Bed and
// Ripples. Renaming one of them breaks the lookups below.
TEST_F(LooksFixture, WaterIsATranslucentRippledPond) {
  const glm::vec3 at(3.0f, 0.0f, -2.0f);
  const glm::vec2 size(4.0f, 2.5f);
  GameObject& water = game::BuildWater(*scene, at, size);
  EXPECT_EQ(water.transform().position(), at);
  engine::Transform* surface = water.transform().Find("Surface");
  ASSERT_NE(surface, nullptr);
  auto* r = surface->gameObject().GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->transparent);
  EXPECT_FALSE(r->castShadows);
  ExpectWellFormed(*r->mesh, false, "surface");
  Bounds b = WorldBounds(surface->gameObject());
  // Both the lowest and the highest point must lie within 0.02 of a height of 0.04, so the surface
  // is flat and stays above a ground at height zero.
  EXPECT_NEAR(b.min.y, at.y + 0.04f, 0.02f);
  EXPECT_NEAR(b.max.y, at.y + 0.04f, 0.02f);
  EXPECT_NEAR(b.size().x, size.x, 0.01f);
  EXPECT_NEAR(b.size().z, size.y, 0.01f);
  for (const glm::vec4& c : r->mesh->colors) {
    EXPECT_GT(c.b, c.r) << "water should be blue";
    EXPECT_LT(c.a, 0.9f) << "water should be see-through";
  }
  // A foam rim around the edge, and everything lies flat and casts no shadow.
  ASSERT_NE(water.transform().Find("Foam"), nullptr);
  const Bounds foam = WorldBounds(water.transform().Find("Foam")->gameObject());
  // The foam has to reach past the water on the ground around it, or the pond would end in a hard
  // edge.
  EXPECT_GT(foam.size().x, size.x);
  // Inside the foam, all the way round, a band darker than any of the bed: the drop-off that
  // tells a player the water is deep before they touch it.
  engine::Transform* dropOff = water.transform().Find("DropOff");
  ASSERT_NE(dropOff, nullptr);
  const Bounds band = WorldBounds(dropOff->gameObject());
  EXPECT_NEAR(band.size().x, size.x, 0.05f);
  EXPECT_NEAR(band.size().z, size.y, 0.05f);
  // Perceived brightness, with green weighing most. It gives one number by which the bluish tones
  // of two layers can be compared.
  const auto luma = [](glm::vec4 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  // Finds the darkest vertex of the bed, so that each vertex of the band has to be darker than all
  // of it and not just darker than its average.
  float darkestBed = 1.0f;
  for (const glm::vec4& c : water.transform().Find("Bed")->gameObject().GetComponent<MeshRenderer>()->mesh->colors)
    darkestBed = std::min(darkestBed, luma(c));
  const Mesh& bandMesh = *dropOff->gameObject().GetComponent<MeshRenderer>()->mesh;
  for (std::size_t i = 0; i < bandMesh.VertexCount(); ++i) {
    const glm::vec3 p = bandMesh.positions[i];
    // Distance to the nearest edge, in the pond's own coordinates with its centre at zero. For a
    // vertex at x 1.5, z 0 in this 4 by 2.5 pond it is the smaller of 0.5 and 1.25.
    const float fromEdge = std::min(size.x * 0.5f - std::abs(p.x), size.y * 0.5f - std::abs(p.z));
    EXPECT_LT(fromEdge, 1.4f) << "the band strays into the middle of the pond";
    EXPECT_LT(luma(bandMesh.colors[i]), darkestBed) << "the band should be darker than the bed";
  }
  for (MeshRenderer* any : RenderersUnder(water)) {
    EXPECT_FALSE(any->castShadows);
    ExpectFlatAndFacingUp(*any, any->gameObject().name());
  }
  // The ripples drift with time but stay put on average.
  engine::Transform* ripples = water.transform().Find("Ripples");
  ASSERT_NE(ripples, nullptr);
  // Stored before stepping, as the reference for how far the layer has drifted. The lower limit
  // proves movement and the upper one keeps the ripples over the pond.
  const glm::vec3 start = ripples->localPosition();
  engine.StepFrames(90);
  EXPECT_GT(glm::distance(ripples->localPosition(), start), 1e-3f);
  EXPECT_LT(glm::distance(ripples->localPosition(), start), 0.2f);
}

TEST_F(LooksFixture, WaterHasASandBeachOnTheGroundRoundIt) {
  // A pond against the west rim of a 20 x 20 ground: a beach on its three dry sides, none
  // beyond the rim (where open sea would be).
  const glm::vec2 groundHalf(10.0f, 10.0f);
  const glm::vec3 at(-8.0f, 0.0f, 0.0f);
  const glm::vec2 size(4.0f, 6.0f);
  // The extra argument is half the ground's size and tells the builder where the rim is. This pond
  // runs from x -10 to -6, so its west edge lies exactly on it.
  GameObject& water = game::BuildWater(*scene, at, size, groundHalf);
  engine::Transform* shore = water.transform().Find("Foam");
  ASSERT_NE(shore, nullptr);
  const Mesh& m = *shore->gameObject().GetComponent<MeshRenderer>()->mesh;
  // A sand test on vertex colour: bright red and green with clearly less blue. It separates the
  // beach from the white foam in the same mesh.
  const auto sandy = [](glm::vec4 c) { return c.r > 0.8f && c.g > 0.7f && c.b < c.r * 0.8f; };
  struct Side {
    const char* name;
    glm::vec2 outward;
    // For the south side both the direction and the edge are negated: the edge at z -3 becomes 3,
    // so distances beyond it come out positive as on the other sides.
    float edge;  ///< where the pond's edge is along `outward` (world)
  };
  for (const Side& side : {Side{"east", {1, 0}, at.x + size.x * 0.5f}, Side{"north", {0, 1}, at.z + size.y * 0.5f},
                           Side{"south", {0, -1}, -(at.z - size.y * 0.5f)}}) {
    SCOPED_TRACE(side.name);
    float widest = 0.0f;
    for (std::size_t i = 0; i < m.VertexCount(); ++i) {
      if (!sandy(m.colors[i])) continue;
      // Mesh positions are relative to the pond's centre, so adding `at` gives world positions.
      // That holds because the water is neither turned nor scaled.
      const glm::vec3 p = m.positions[i] + at;
      // How far the vertex lies beyond the pond's edge. On the east side, x -4.8 with the edge at
      // -6 gives 1.2.
      const float out = glm::dot(glm::vec2(p.x, p.z), side.outward) - side.edge;
      const float along = glm::dot(glm::vec2(p.x - at.x, p.z - at.z), glm::vec2(-side.outward.y, side.outward.x));
      // Only vertices within a metre of the side's middle count, so the corners, where two beaches
      // meet, do not distort the width. With no sand found the value stays 0 and fails below.
      if (std::abs(along) < 1.0f) widest = std::max(widest, out);
    }
    EXPECT_GT(widest, 1.0f) << "a beach about a stride wide";
    EXPECT_LT(widest, 2.0f);
  }
  for (std::size_t i = 0; i < m.VertexCount(); ++i) {
    const glm::vec3 p = m.positions[i] + at;
    if (sandy(m.colors[i])) {
      // A tiny allowance for rounding, since sand may end exactly on the rim.
      EXPECT_GE(p.x, -groundHalf.x - 1e-4f) << "sand beyond the rim";
    }
  }
}

TEST_F(LooksFixture, ObstaclesFillTheirBox) {
  struct Case {
    const char* kind;
    glm::vec3 size;
    float tolerance;  // of the footprint; trees spread their crown a little
  };
  const glm::vec4 tint(0.8f, 0.7f, 0.6f, 1.0f);
  // The tolerance is a share of the footprint, with 0.1 added on top further down. For the wall's
  // 6 m length that makes 0.7, for its 0.6 m depth 0.16.
  for (const Case& tc : {Case{"rock", {1.6f, 1.1f, 1.3f}, 0.05f}, Case{"tree", {2.0f, 3.5f, 2.0f}, 0.1f},
                         Case{"wall", {6.0f, 1.4f, 0.6f}, 0.1f}, Case{"crate_stack", {2.0f, 2.0f, 1.0f}, 0.15f}}) {
    SCOPED_TRACE(tc.kind);
    const glm::vec3 at(5.0f, 0.0f, 7.0f);
    GameObject& o = game::BuildObstacle(*scene, tc.kind, at, tc.size, 0.0f, tint);
    EXPECT_EQ(o.name(), tc.kind);
    EXPECT_EQ(o.transform().position(), at);
    const auto renderers = RenderersUnder(o);
    ASSERT_FALSE(renderers.empty());
    bool tinted = false;
    for (MeshRenderer* r : renderers) {
      ExpectWellFormed(*r->mesh, true, r->gameObject().name());
      EXPECT_TRUE(r->castShadows);
      // It is enough for one piece to carry the tint, so a part of the obstacle may keep colours
      // of its own.
      tinted = tinted || r->color == tint;
    }
    EXPECT_TRUE(tinted) << "the colour is not used";
    // Built with a yaw of zero, so the world axes line up with the requested box and the sizes can
    // be compared directly.
    const Bounds b = WorldBounds(o);
    EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
    EXPECT_NEAR(b.max.y, tc.size.y, tc.size.y * 0.1f);
    EXPECT_NEAR(b.size().x, tc.size.x, tc.size.x * tc.tolerance + 0.1f);
    EXPECT_NEAR(b.size().z, tc.size.z, tc.size.z * tc.tolerance + 0.1f);
    EXPECT_NEAR((b.min.x + b.max.x) * 0.5f, at.x, tc.size.x * 0.1f);
    scene->Destroy(o);
  }
  // Yaw turns the obstacle about +y.
  GameObject& wall = game::BuildObstacle(*scene, "wall", glm::vec3(0.0f), {6.0f, 1.0f, 0.5f}, 90.0f, tint);
  // After a quarter turn the 6 m length lies along z and the 0.5 m thickness along x, so the two
  // measurements swap.
  EXPECT_GT(WorldBounds(wall).size().z, 5.5f);
  EXPECT_LT(WorldBounds(wall).size().x, 1.0f);
  // An unknown kind falls back to a rock, and the object's name shows it.
  EXPECT_EQ(game::BuildObstacle(*scene, "volcano", glm::vec3(0.0f), glm::vec3(1.0f), 0.0f, tint).name(), "rock");
}

// The area marker takes its radius in the units of the fighter it is attached to, while the spawn
// marker stands in the world with a fixed size.
TEST_F(LooksFixture, MarkersAreFlatTranslucentRings) {
  GameObject& fighter = scene->CreateGameObject("Fighter");
  // Scaled to show that the marker grows with its fighter: a radius of 1.5 under a scale of 2 has
  // to measure 3 in the world.
  fighter.transform().SetLocalScale(glm::vec3(2.0f));
  GameObject& area = game::BuildAreaMarker(*scene, fighter.transform(), 1.5f, {1.0f, 0.5f, 0.2f, 0.6f});
  EXPECT_EQ(area.transform().parent(), &fighter.transform());
  GameObject& spawn = game::BuildSpawnMarker(*scene, {2.0f, 0.0f, 3.0f}, {0.3f, 0.8f, 1.0f, 1.0f});
  struct Case {
    GameObject* marker;
    float radius;  // world units
  };
  for (const Case& tc : {Case{&area, 3.0f}, Case{&spawn, 0.8f}}) {
    SCOPED_TRACE(tc.marker->name());
    auto* r = tc.marker->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->transparent);
    EXPECT_FALSE(r->castShadows);
    ExpectFlatAndFacingUp(*r, tc.marker->name());
    // The box around a ring is as wide as its diameter. For a radius of 3 that is 6, give or take
    // 0.15.
    const Bounds b = WorldBounds(*tc.marker);
    EXPECT_NEAR(b.size().x, 2.0f * tc.radius, 0.05f * tc.radius);
    EXPECT_NEAR(b.size().z, 2.0f * tc.radius, 0.05f * tc.radius);
    // Has to be strictly above zero, because a layer at the same height as the ground would
    // flicker against it.
    EXPECT_GT(b.min.y, 0.0f) << "lies in the ground";
    EXPECT_LT(b.max.y, 0.1f);
  }
  // A different radius still gives the same mesh, so the size has to come from the object's
  // transform and not from new geometry.
  EXPECT_EQ(
      game::BuildAreaMarker(*scene, fighter.transform(), 0.5f, glm::vec4(1.0f)).GetComponent<MeshRenderer>()->mesh,
      area.GetComponent<MeshRenderer>()->mesh);
}

}  // namespace

/*
 * Builds small engine scenes in memory and checks the draw data SceneRenderer makes of them,
 * without opening a window or looking at pixels. The fixture loads one empty scene with a camera;
 * a test adds objects, calls Build and inspects the RenderFrame that comes back. SceneRenderer
 * keeps state from one build to the next, so order counts: ReleaseUnused and arrows() are used
 * after a Build, and the trail tests step the engine and build again after each move.
 */
#include "render/SceneRenderer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFactory.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/graphics/WaypointIndicator.h"

namespace {

using engine::GameObject;
using engine::MeshFactory;
using render::DrawItem;
using render::RenderFrame;
using render::SceneRenderer;

std::shared_ptr<const engine::Mesh> Shared(engine::Mesh m) { return std::make_shared<const engine::Mesh>(std::move(m)); }

// Members are destroyed in reverse order, so renderer_ goes before engine_ and the scene it has
// been reading. scene_ and camera_ are plain pointers to objects reached through engine_, and own
// nothing.
class SceneRendererTest : public ::testing::Test {
 protected:
  SceneRendererTest() {
    engine_.AddScene({"arena", [](engine::Scene&) {}});
    engine_.LoadScene(0);
    scene_ = engine_.activeScene();
    GameObject& cam = scene_->CreateGameObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 10, -8});
    cam.transform().SetRotation(render::CameraView::LookRotation({0, 10, -8}, {0, 0, 0}));
    camera_ = &cam.AddComponent<engine::Camera>();
    camera_->fieldOfView = 42.0f;
    camera_->backgroundColor = {0.2f, 0.3f, 0.4f, 1.0f};
  }

  GameObject& WithMesh(const std::string& name, std::shared_ptr<const engine::Mesh> mesh, glm::vec3 at = {}) {
    GameObject& go = scene_->CreateGameObject(name);
    go.transform().SetPosition(at);
    go.AddComponent<engine::MeshRenderer>().SetMesh(std::move(mesh));
    return go;
  }
  // Finds an item by the address of its mesh, so objects a test wants to tell apart need meshes of
  // their own, even when the shapes are equal. The result points into `f` and is null when the
  // mesh was not drawn.
  static const DrawItem* ItemOf(const RenderFrame& f, const engine::Mesh* mesh) {
    for (const DrawItem& i : f.items) {
      if (i.mesh == mesh) return &i;
    }
    return nullptr;
  }
  RenderFrame Build() {
    RenderFrame f;
    renderer_.Build(*scene_, {720, 1280}, f);
    return f;
  }

  engine::Engine engine_;
  engine::Scene* scene_ = nullptr;
  engine::Camera* camera_ = nullptr;
  SceneRenderer renderer_;
};

TEST_F(SceneRendererTest, PicksUpTheCameraRenderersEmissionAndSaturation) {
  const auto ground = Shared(MeshFactory::Plane({40, 40}));
  const auto capsule = Shared(MeshFactory::Capsule(0.5f, 2.0f));
  const auto box = Shared(MeshFactory::Box({1, 1, 1}));
  const auto hiddenMesh = Shared(MeshFactory::Box({1, 1, 1}));
  const auto disabledMesh = Shared(MeshFactory::Box({1, 1, 1}));
  const auto glassMesh = Shared(MeshFactory::Box({1, 1, 1}));

  WithMesh("Ground", ground).GetComponent<engine::MeshRenderer>()->castShadows = false;
  GameObject& hero = scene_->CreateGameObject("Hero");
  hero.transform().SetPosition({1, 0, 2});
  auto& skinned = hero.AddComponent<engine::SkinnedMeshRenderer>();
  skinned.SetMesh(capsule);
  skinned.SetBlendShapeWeight(1, 40.0f);
  skinned.color = {1.0f, 0.4f, 0.1f, 1.0f};
  engine::MaterialPropertyBlock flash;
  // The alpha of 0.3 is not expected to reach the draw item: the check below wants the three
  // colour channels unchanged and a strength of 1.
  flash.SetColor("_Emission", {1.0f, 0.2f, 0.1f, 0.3f});
  skinned.SetPropertyBlock(flash);
  WithMesh("Crate", box, {3, 0, 1}).GetComponent<engine::MeshRenderer>()->color = {0.9f, 0.1f, 0.1f, 1.0f};
  WithMesh("Hidden", hiddenMesh).SetActive(false);
  WithMesh("Disabled", disabledMesh).GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  WithMesh("Glass", glassMesh).GetComponent<engine::MeshRenderer>()->color = {1, 1, 1, 0.5f};
  scene_->CreateGameObject("Empty").AddComponent<engine::MeshRenderer>();  // no mesh: nothing to draw
  scene_->CreateGameObject("Volume").AddComponent<engine::PostProcessVolume>().saturation = -60.0f;

  const RenderFrame f = Build();
  EXPECT_TRUE(renderer_.foundCamera());
  EXPECT_NEAR(glm::distance(f.camera.position, glm::vec3(0, 10, -8)), 0.0f, 1e-4f);
  // The camera looks from (0, 10, -8) at the origin, so its direction is (0, -10, 8) made unit
  // length. A dot product of 1 means the two directions agree.
  EXPECT_NEAR(glm::dot(f.camera.Forward(), glm::normalize(glm::vec3(0, -10, 8))), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(f.camera.verticalFovDegrees, 42.0f);
  EXPECT_FLOAT_EQ(f.camera.farPlane, camera_->farClip);
  EXPECT_EQ(f.clearColor, glm::vec3(0.2f, 0.3f, 0.4f));
  EXPECT_FLOAT_EQ(f.saturation, -60.0f);
  EXPECT_EQ(f.items.size(), 4u) << "ground, hero, crate and glass; hidden, disabled and mesh-less left out";

  const DrawItem* g = ItemOf(f, ground.get());
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->castShadow);
  EXPECT_EQ(g->emission, glm::vec4(0.0f)) << "no _Emission, no glow";

  const DrawItem* h = ItemOf(f, capsule.get());
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->castShadow);
  EXPECT_EQ(h->emission, glm::vec4(1.0f, 0.2f, 0.1f, 1.0f)) << "emission colour with full strength";
  EXPECT_FLOAT_EQ(h->blendWeights[0], 0.0f);
  EXPECT_FLOAT_EQ(h->blendWeights[1], 40.0f);
  EXPECT_EQ(h->baseColor, glm::vec4(1.0f, 0.4f, 0.1f, 1.0f));
  EXPECT_EQ(h->meshVersion, skinned.meshVersion);
  EXPECT_EQ(glm::vec3(h->model[3]), glm::vec3(1, 0, 2));

  const DrawItem* c = ItemOf(f, box.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(glm::vec3(c->model[3]), glm::vec3(3, 0, 1));
  EXPECT_FALSE(c->transparent);
  const DrawItem* glass = ItemOf(f, glassMesh.get());
  ASSERT_TRUE(glass);
  EXPECT_TRUE(glass->transparent) << "a see-through colour is drawn blended";

  // The flash ends: the property block loses its colour and the glow goes.
  skinned.SetPropertyBlock(engine::MaterialPropertyBlock{});
  // ItemOf points into a temporary frame here. That frame lasts until the whole comparison is
  // done, so reading the emission through the pointer is valid.
  EXPECT_EQ(ItemOf(Build(), capsule.get())->emission, glm::vec4(0.0f));
}

TEST_F(SceneRendererTest, WithoutACameraTheViewStillLooksAtTheArena) {
  camera_->gameObject().SetActive(false);
  const RenderFrame f = Build();
  EXPECT_FALSE(renderer_.foundCamera());
  // A downward part of 0.3 in a unit vector is a tilt of about 17 degrees, so the fallback view
  // has to look clearly down and not along the horizon.
  EXPECT_LT(f.camera.Forward().y, -0.3f);
}

TEST_F(SceneRendererTest, MeshesLeavingTheSceneAreForgottenOnce) {
  auto first = Shared(MeshFactory::Box({1, 1, 1}));
  const engine::Mesh* firstPtr = first.get();
  // Moving the pointer in leaves the test without a share of the mesh. Once the crate switches to
  // the sphere, the renderer's own share has to keep the old mesh alive until the callback has
  // run. firstPtr is used for comparing addresses and is not followed.
  GameObject& crate = WithMesh("Crate", std::move(first));
  std::vector<const engine::Mesh*> forgotten;
  const auto forget = [&](const engine::Mesh* m) {
    // Still alive when the renderer is told.
    EXPECT_FALSE(m->Empty());
    forgotten.push_back(m);
  };
  Build();
  renderer_.ReleaseUnused(forget);
  EXPECT_TRUE(forgotten.empty());

  crate.GetComponent<engine::MeshRenderer>()->SetMesh(Shared(MeshFactory::Sphere(1.0f)));
  Build();
  renderer_.ReleaseUnused(forget);
  ASSERT_EQ(forgotten.size(), 1u);
  EXPECT_EQ(forgotten[0], firstPtr);
  // A further round with no change must not report the same mesh again, so the count stays at 1.
  Build();
  renderer_.ReleaseUnused(forget);
  EXPECT_EQ(forgotten.size(), 1u);
}

TEST_F(SceneRendererTest, ParticlesBurstFromTheEffectForItsDurationAndRepeatExactly) {
  using Preset = engine::ParticleEffect::Preset;
  GameObject& holder = scene_->CreateGameObject("Fx");
  holder.transform().SetPosition({2, 0, 3});
  auto& fx = holder.AddComponent<engine::ParticleEffect>();
  fx.duration = 1.0f;
  fx.particleCount = 16;
  fx.color = {0.2f, 0.9f, 0.3f, 1.0f};
  engine_.StepFrames(3);
  EXPECT_EQ(Build().items.size(), 0u) << "not played yet";

  fx.Play();
  const double start = fx.startedAt();
  const render::CameraView cam = Build().camera;
  for (const Preset preset : {Preset::Burst, Preset::Heal, Preset::Hit, Preset::Break, Preset::Respawn,
                              Preset::Explosion, Preset::Sparkle}) {
    SCOPED_TRACE(static_cast<int>(preset));
    fx.preset = preset;
    std::vector<DrawItem> a, b, later;
    // Passing the time in lets the test ask for chosen moments without stepping the engine. Two
    // calls for start + 0.3 must agree exactly, so the particles have to follow from the effect
    // and the time, not from a random source that moves on with each call.
    renderer_.AppendParticles(fx, start + 0.3, cam, a);
    renderer_.AppendParticles(fx, start + 0.3, cam, b);
    renderer_.AppendParticles(fx, start + 0.45, cam, later);
    ASSERT_FALSE(a.empty());
    // Sixteen particles were asked for; the limit leaves room for one extra piece.
    EXPECT_LE(a.size(), 17u);
    ASSERT_EQ(a.size(), b.size());
    bool moved = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].model, b[i].model) << "the same moment looks the same";
      EXPECT_FALSE(a[i].castShadow);
      EXPECT_TRUE(a[i].transparent);
      const glm::vec3 p(a[i].model[3]);
      EXPECT_LT(glm::distance(p, glm::vec3(2, 0, 3)), 6.0f) << "particles stay near their effect";
      // Compares pieces at the same index and skips those beyond the end of `later`, which may be
      // shorter. One piece that moved more than a millimetre is enough.
      if (i < later.size() && glm::distance(p, glm::vec3(later[i].model[3])) > 1e-3f) moved = true;
    }
    EXPECT_TRUE(moved) << "particles move over time";
    std::vector<DrawItem> over;
    renderer_.AppendParticles(fx, start + 1.01, cam, over);
    EXPECT_TRUE(over.empty()) << "a one-shot effect ends with its duration";
  }

  // Another play starts another burst: different particles, same rules.
  fx.preset = Preset::Burst;
  std::vector<DrawItem> first, second;
  renderer_.AppendParticles(fx, start + 0.2, cam, first);
  // Stepping the engine before the second Play moves the clock on, so the two bursts do not begin
  // at the same moment.
  engine_.StepFrames(5);
  fx.Play();
  renderer_.AppendParticles(fx, fx.startedAt() + 0.2, cam, second);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first[0].model, second[0].model);

  // Looping effects keep going; a stopped one is gone from the frame.
  fx.looping = true;
  std::vector<DrawItem> looped;
  // With a duration of 1 second, 5.3 is well past the first run, where a one-shot effect would
  // give nothing.
  renderer_.AppendParticles(fx, fx.startedAt() + 5.3, cam, looped);
  EXPECT_FALSE(looped.empty());
  EXPECT_FALSE(Build().items.empty());
  fx.Stop();
  EXPECT_TRUE(Build().items.empty());
}

TEST_F(SceneRendererTest, TrailsFollowEmittingObjectsAndFadeAway) {
  GameObject& tip = scene_->CreateGameObject("SwordTip");
  auto& trail = tip.AddComponent<engine::TrailRenderer>();
  trail.lifetime = 0.25f;
  trail.color = {1.0f, 0.9f, 0.5f, 0.7f};
  const auto trailItems = [&](const RenderFrame& f) {
    std::vector<const DrawItem*> out;
    for (const DrawItem& i : f.items) out.push_back(&i);
    return out;
  };
  // Sweep the tip round a circle for a few frames.
  RenderFrame f;
  // The tip moves 0.3 radians per frame on a circle of radius 2. Ten moves, with a step and a
  // build after each, have to leave at least 8 points in the ribbon, and a point has two vertices,
  // one for each edge.
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * 0.3f;
    tip.transform().SetPosition({2.0f * std::cos(a), 1.0f, 2.0f * std::sin(a)});
    engine_.StepFrames(1);
    f = Build();
  }
  auto items = trailItems(f);
  ASSERT_EQ(items.size(), 1u);
  const DrawItem& ribbon = *items[0];
  EXPECT_TRUE(ribbon.transparent);
  EXPECT_FALSE(ribbon.castShadow);
  EXPECT_GE(ribbon.mesh->VertexCount(), 2u * 8u) << "points from the last quarter second";
  EXPECT_LE(ribbon.mesh->VertexCount(), 2u * 17u);
  EXPECT_EQ(ribbon.mesh->colors.size(), ribbon.mesh->VertexCount());
  // The ribbon has width, so its vertices lie to either side of the tip's path; 0.4 m is the
  // leeway around the radius of 2.
  for (const glm::vec3& p : ribbon.mesh->positions) EXPECT_LT(std::abs(glm::length(glm::vec2(p.x, p.z)) - 2.0f), 0.4f);
  // Taken as a copy now: `ribbon` refers to an item inside `f`, and `f` is replaced a few lines
  // below.
  const std::uint64_t version = ribbon.meshVersion;
  tip.transform().SetPosition({0, 1, 2.2f});
  engine_.StepFrames(1);
  f = Build();
  ASSERT_EQ(trailItems(f).size(), 1u);
  EXPECT_NE(trailItems(f)[0]->meshVersion, version) << "a changed ribbon must be uploaded again";

  // Stops emitting: the streak ages out and is gone after its lifetime.
  trail.emitting = false;
  // The tip keeps moving while the trail is off, so new points would show up here if `emitting`
  // were ignored.
  for (int i = 0; i < 20; ++i) {
    tip.transform().SetPosition({0, 1, 3.0f + static_cast<float>(i)});
    engine_.StepFrames(1);
    f = Build();
  }
  EXPECT_TRUE(trailItems(f).empty());
}

TEST_F(SceneRendererTest, TrailsOfOneColourShareOneRibbonAndBurstsKeepTheirPiecesTogether) {
  // Three swords sweeping round, two of them with the same streak colour.
  std::vector<engine::TrailRenderer*> trails;
  for (int k = 0; k < 3; ++k) {
    GameObject& tip = scene_->CreateGameObject("SwordTip" + std::to_string(k));
    auto& trail = tip.AddComponent<engine::TrailRenderer>();
    trail.color = k == 2 ? glm::vec4(1.0f, 0.3f, 0.2f, 0.6f) : glm::vec4(1.0f, 1.0f, 1.0f, 0.55f);
    trails.push_back(&trail);
  }
  for (const glm::vec3 at : {glm::vec3(-3, 0, 2), glm::vec3(3, 0, 2)}) {
    GameObject& fx = scene_->CreateGameObject("Fx");
    fx.transform().SetPosition(at);
    auto& effect = fx.AddComponent<engine::ParticleEffect>();
    effect.preset = engine::ParticleEffect::Preset::Explosion;
    effect.particleCount = 12;
    effect.Play();
  }
  RenderFrame f;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.3f;
    for (int k = 0; k < 3; ++k) {
      // The three tips follow the same circle, 5 m apart, so their streaks gather the same number
      // of points. The vertex and index counts further down can be compared exactly because of
      // this.
      trails[static_cast<std::size_t>(k)]->transform().SetPosition(
          {2.0f * std::cos(a) + 5.0f * static_cast<float>(k), 1.0f, 2.0f * std::sin(a)});
    }
    engine_.StepFrames(1);
    f = Build();
  }
  std::vector<const DrawItem*> ribbons;
  std::set<std::uint32_t> groups;
  std::size_t pieces = 0;
  for (const DrawItem& i : f.items) {
    // An order of 1 marks the ribbons in this scene; what remains are particles, which must carry
    // a group other than 0.
    if (i.order == 1) {
      ribbons.push_back(&i);
    } else {
      ++pieces;
      groups.insert(i.group);
      EXPECT_NE(i.group, 0u) << "a particle without its burst's group";
    }
  }
  ASSERT_EQ(ribbons.size(), 2u) << "one ribbon per streak colour";
  EXPECT_EQ(groups.size(), 2u) << "one group per burst";
  EXPECT_GT(pieces, 2u);
  const DrawItem& white = ribbons[0]->baseColor.g > 0.9f ? *ribbons[0] : *ribbons[1];
  const DrawItem& red = &white == ribbons[0] ? *ribbons[1] : *ribbons[0];
  EXPECT_EQ(white.baseColor, glm::vec4(1.0f, 1.0f, 1.0f, 0.55f));
  EXPECT_EQ(red.baseColor, glm::vec4(1.0f, 0.3f, 0.2f, 0.6f));
  EXPECT_EQ(white.mesh->VertexCount(), 2 * red.mesh->VertexCount()) << "both white streaks in one mesh";
  EXPECT_EQ(white.mesh->indices.size(), 2 * red.mesh->indices.size());
  for (const DrawItem* r : ribbons) {
    EXPECT_TRUE(r->transparent);
    EXPECT_FALSE(r->castShadow);
    // When two streaks are joined, the second one's indices have to be shifted past the first
    // one's vertices. This checks that none points beyond the end of the shared mesh.
    for (const std::uint32_t idx : r->mesh->indices) ASSERT_LT(idx, r->mesh->VertexCount());
  }
}

TEST_F(SceneRendererTest, WaypointArrowsPointAtObjectsOffScreen) {
  GameObject& near = scene_->CreateGameObject("Near");
  near.AddComponent<engine::WaypointIndicator>();
  GameObject& right = scene_->CreateGameObject("FarRight");
  right.transform().SetPosition({60, 0, 0});
  right.AddComponent<engine::WaypointIndicator>().color = {0.2f, 0.5f, 1.0f, 1.0f};
  GameObject& behind = scene_->CreateGameObject("Behind");
  behind.transform().SetPosition({0, 0, -40});
  behind.AddComponent<engine::WaypointIndicator>();
  Build();
  const auto& arrows = renderer_.arrows();
  // The camera looks straight at the origin, where Near stands, so Near gets no arrow. The other
  // two come in the order they were created: FarRight first, then Behind.
  ASSERT_EQ(arrows.size(), 2u) << "the object on screen needs no arrow";
  EXPECT_GT(arrows[0].position.x, 600.0f);
  EXPECT_NEAR(std::cos(arrows[0].angle), 1.0f, 0.3f) << "points right";
  EXPECT_EQ(arrows[0].color, glm::vec4(0.2f, 0.5f, 1.0f, 1.0f));
  // Positions are in pixels of the 720 x 1280 view with y growing downwards, so 1100 is close to
  // the bottom edge. A sine above 0.7 keeps the arrow within about 45 degrees of straight down.
  EXPECT_GT(arrows[1].position.y, 1100.0f) << "behind the camera is down the screen";
  EXPECT_GT(std::sin(arrows[1].angle), 0.7f);
}

}  // namespace

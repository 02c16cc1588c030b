#include <gtest/gtest.h>

#include "game/support/ColorMath.h"

#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidMotions.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/arena/ArenaData.h"
#include "game/arena/ArenaLoader.h"
#include "game/arena/Looks.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/Window.h"
#include "support/OffscreenWindow.h"

// Renders every look in one lineup under the offscreen driver into <build>/looks.png: fighters
// holding their swords, the sword levels, the mobs, the props and a corner of scenery, seen
// from the game's high three-quarter camera.
namespace {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Scene;

// Where the lineup's rows stand (z) and how big things are drawn, as in the game.
constexpr float kSpinRow = -5.0f, kHeroRow = 0.0f, kSwordRow = 4.2f, kMobRow = 8.0f, kPropRow = 11.5f;
constexpr float kHeroScale = 2.4f, kMobScale = 2.0f, kPropScale = 1.3f;
constexpr float kHeroSpacing = 2.3f;

glm::vec3 HeroSpot(int i) { return {(static_cast<float>(i) - 3.5f) * kHeroSpacing, 0.0f, kHeroRow}; }

// The scene's renderers as the game's frame collector sees them (the camera is set per shot).
render::RenderFrame Collect(const Scene& scene) {
  render::SceneRenderer collector;
  render::RenderFrame f;
  collector.Build(scene, {1600.0f, 1200.0f}, f);
  return f;
}

// A fighter as the game puts one together: holder scaled to size, look, swords on the pivot.
engine::Animator& BuildFighter(Scene& scene, int look, int swordLevel, glm::vec3 at, float yaw, float swordLength) {
  GameObject& holder = scene.CreateGameObject("Fighter" + std::to_string(look));
  holder.transform().SetPosition(at);
  holder.transform().SetRotation(engine::QuatFromEuler({0.0f, yaw, 0.0f}));
  holder.transform().SetLocalScale(glm::vec3(kHeroScale));
  auto* animator = game::BuildHeroLook(scene, holder.transform(), look).GetComponent<engine::Animator>();
  GameObject& swords = scene.CreateGameObject("Swords", animator->skeleton().swordPivot());
  // The pivot carries a blade along its +y; the sword meshes point along +x.
  swords.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  game::BuildSwordVisuals(scene, swords.transform());
  for (int level = 0; level < game::kSwordLevels; ++level) {
    GameObject& sword = swords.transform().GetChild(level)->gameObject();
    sword.SetActive(level == swordLevel);
    sword.GetComponent<engine::SkinnedMeshRenderer>()->SetBlendShapeWeight(0, swordLength);
  }
  return *animator;
}

void BuildLineup(Scene& scene) {
  game::BuildGround(scene, {26.0f, 32.0f}, {0.2f, 0.6f, 0.1f, 1.0f});
  // Turned a little towards the camera's right so faces and swords both show.
  for (int i = 0; i < game::kHeroLookCount; ++i) BuildFighter(scene, i, i, HeroSpot(i), 160.0f, 0.0f);
  // Two fighters in front, mid-spin with longer swords, as they fight.
  for (int k = 0; k < 2; ++k) {
    BuildFighter(scene, 1 + 5 * k, 4 + 4 * k, {-3.0f + 6.0f * static_cast<float>(k), 0.0f, kSpinRow}, 30.0f * k, 45.0f)
        .SetTrigger(engine::kStartTrigger);
  }
  game::BuildAreaMarker(scene, scene.Find("Fighter0")->transform(), 1.0f, {1.0f, 0.6f, 0.2f, 0.6f});

  // Swords laid out on a rack, slightly raised, pointing away from the camera and to the right.
  for (int level = 0; level < game::kSwordLevels; ++level) {
    GameObject& rack = scene.CreateGameObject("Rack" + std::to_string(level));
    // Lying flat and pointing away from the camera, as a sword sweeps past in the game.
    rack.transform().SetPosition({(static_cast<float>(level) - 4.0f) * 1.3f, 0.5f, kSwordRow - 0.8f});
    rack.transform().SetRotation(engine::QuatFromEuler({0.0f, -90.0f, 0.0f}));
    rack.transform().SetLocalScale(glm::vec3(2.4f));
    game::BuildSwordVisuals(scene, rack.transform());
    for (int k = 0; k < game::kSwordLevels; ++k) rack.transform().GetChild(k)->gameObject().SetActive(k == level);
  }

  // Three swords at full length, lying across the field.
  for (int k = 0; k < 3; ++k) {
    GameObject& rack = scene.CreateGameObject("Long" + std::to_string(k));
    rack.transform().SetPosition({-6.5f + 4.3f * static_cast<float>(k), 0.5f, kSwordRow + 1.7f});
    rack.transform().SetLocalScale(glm::vec3(2.4f));
    game::BuildSwordVisuals(scene, rack.transform());
    const int level = 2 + 3 * k;
    for (int j = 0; j < game::kSwordLevels; ++j) {
      GameObject& sword = rack.transform().GetChild(j)->gameObject();
      sword.SetActive(j == level);
      sword.GetComponent<engine::SkinnedMeshRenderer>()->SetBlendShapeWeight(0, 100.0f);
    }
  }

  for (int i = 0; i < game::kMobLookCount; ++i) {
    GameObject& holder = scene.CreateGameObject("Mob" + std::to_string(i));
    holder.transform().SetPosition({(static_cast<float>(i) - 3.5f) * 2.4f, 0.0f, kMobRow});
    holder.transform().SetRotation(engine::QuatFromEuler({0.0f, 200.0f, 0.0f}));
    holder.transform().SetLocalScale(glm::vec3(kMobScale));
    game::BuildMobLook(scene, holder.transform(), i);
  }

  int n = 0;
  for (const char* kind : {"crate", "barrel", "vase", "crystal"}) {
    for (int v = 0; v < game::PropVariantCount(kind); ++v, ++n) {
      GameObject& holder = scene.CreateGameObject("Prop");
      holder.transform().SetPosition({(static_cast<float>(n) - 5.5f) * 1.6f, 0.0f, kPropRow});
      holder.transform().SetRotation(engine::QuatFromEuler({0.0f, 20.0f * static_cast<float>(n), 0.0f}));
      holder.transform().SetLocalScale(glm::vec3(kPropScale));
      game::BuildPropVisual(scene, holder.transform(), kind, v);
    }
  }

  game::BuildWater(scene, {-7.0f, 0.0f, 16.5f}, {6.0f, 3.5f});
  game::BuildObstacle(scene, "rock", {-1.5f, 0.0f, 15.5f}, {1.6f, 1.1f, 1.3f}, 20.0f, {0.78f, 0.76f, 0.8f, 1.0f});
  game::BuildObstacle(scene, "rock", {-2.8f, 0.0f, 17.5f}, {1.0f, 0.7f, 0.9f}, 80.0f, {0.7f, 0.7f, 0.75f, 1.0f});
  game::BuildObstacle(scene, "tree", {1.5f, 0.0f, 17.0f}, {2.2f, 3.6f, 2.2f}, 0.0f, {0.25f, 0.62f, 0.2f, 1.0f});
  game::BuildObstacle(scene, "tree", {4.0f, 0.0f, 16.0f}, {2.0f, 3.0f, 2.0f}, 40.0f, {0.4f, 0.75f, 0.15f, 1.0f});
  game::BuildObstacle(scene, "wall", {8.5f, 0.0f, 17.0f}, {5.0f, 1.2f, 0.7f}, -10.0f, {0.95f, 0.88f, 0.78f, 1.0f});
  game::BuildObstacle(scene, "crate_stack", {8.0f, 0.0f, 14.5f}, {2.2f, 2.0f, 1.2f}, 15.0f, glm::vec4(1.0f));
  game::BuildSpawnMarker(scene, {-1.0f, 0.0f, 13.6f}, {0.35f, 0.8f, 1.0f, 0.9f});
}

float Hue(glm::vec3 c) { return game::test::Hue(c, 1e-4f); }

using game::test::HueDistance;

// One offscreen window for the suite, landscape like a tablet so a whole row fits.
class LooksScreenshot : public render::test::OffscreenWindow {
 protected:
  static void SetUpTestSuite() {
    render::WindowOptions options;
    options.width = 1600;
    options.height = 1200;
    options.ui = false;
    OpenWindow(options);
  }
  // Renders `f`, saves it as <build>/<file> and returns the picture.
  static render::Image Shoot(const render::RenderFrame& f, const std::string& file) {
    renderer_->Render(f);
    render::Image image = renderer_->ReadPixels();
    const std::string path = std::string(WHIRL_BINARY_DIR) + "/" + file;
    EXPECT_TRUE(renderer_->SaveScreenshot(path)) << path;
    window_->Present();
    return image;
  }
};

TEST_F(LooksScreenshot, LineupRendersEveryLookInItsColours) {
  engine::Engine engine;
  engine.AddScene({"lineup", BuildLineup});
  engine.LoadScene(0);
  engine.StepFrames(40);  // into the idle breath, swords in hand
  Scene& scene = *engine.activeScene();

  render::RenderFrame f = Collect(scene);
  f.light.direction = {0.35f, -1.0f, 0.55f};
  f.fog = {f.clearColor, 40.0f, 90.0f};
  // Close-ups of each row first (for the artist's eye), then the whole lineup last.
  struct Shot {
    const char* file;
    glm::vec3 target;
    float distance;
  };
  const Shot shots[] = {{"looks_spin.png", {0.0f, 1.0f, kSpinRow}, 9.0f},
                        {"looks_heroes_a.png", {-5.75f, 1.0f, kHeroRow}, 6.5f},
                        {"looks_heroes_b.png", {0.0f, 1.0f, kHeroRow}, 6.5f},
                        {"looks_heroes_c.png", {5.75f, 1.0f, kHeroRow}, 6.5f},
                        {"looks_swords.png", {0.0f, 0.5f, kSwordRow + 0.4f}, 10.0f},
                        {"looks_mobs.png", {0.0f, 0.8f, kMobRow}, 15.0f},
                        {"looks_props.png", {0.0f, 0.5f, kPropRow}, 11.0f},
                        {"looks_scenery.png", {0.5f, 0.5f, 16.0f}, 17.0f},
                        {"looks.png", {0.0f, 0.0f, 7.5f}, 0.0f}};
  render::Image image;
  for (const Shot& shot : shots) {
    if (shot.distance > 0.0f) {
      // The game's camera: 50 degrees down, looking along +z.
      f.camera.position = shot.target + glm::vec3(0.0f, 0.77f, -0.64f) * shot.distance;
      f.camera.rotation = render::CameraView::LookRotation(f.camera.position, shot.target);
      f.camera.verticalFovDegrees = 40.0f;
      f.shadowArea = {shot.target, 12.0f};
    } else {
      f.camera.position = {0.0f, 17.0f, -11.5f};
      f.camera.rotation = render::CameraView::LookRotation(f.camera.position, shot.target);
      f.camera.verticalFovDegrees = 42.0f;
      f.shadowArea = {{0.0f, 0.0f, 8.0f}, 18.0f};
    }
    image = Shoot(f, shot.file);
  }

  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 89) {
    colours.insert(image.rgba[i] | (image.rgba[i + 1] << 8) | (image.rgba[i + 2] << 16));
  }
  EXPECT_GT(colours.size(), 1000u) << "the lineup is (nearly) blank";

  // Each fighter's tunic shows in its card colour where its torso stands.
  const float aspect = static_cast<float>(image.width) / static_cast<float>(image.height);
  const glm::mat4 viewProj = f.camera.Projection(aspect) * f.camera.View();
  for (int i = 0; i < game::kHeroLookCount; ++i) {
    SCOPED_TRACE(game::HeroLookName(i));
    const glm::vec3 chest = HeroSpot(i) + glm::vec3(0.0f, 0.34f * kHeroScale, 0.0f);
    const glm::vec4 clip = viewProj * glm::vec4(chest, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int px = static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(image.width));
    const int py = static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(image.height));
    ASSERT_TRUE(px >= 0 && py >= 0 && px < image.width && py < image.height);
    // Count the pixels around the chest whose hue is the look's (the picture is sRGB encoded,
    // the look's colour linear), allowing for the arm and sword in front.
    const glm::vec3 linear(game::HeroLookColor(i));
    const glm::vec3 srgb = glm::mix(linear * 12.92f, 1.055f * glm::pow(linear, glm::vec3(1.0f / 2.4f)) - 0.055f,
                                    glm::step(glm::vec3(0.0031308f), linear));
    const float want = Hue(srgb);
    int matching = 0, total = 0;
    for (int dy = -14; dy <= 14; ++dy) {
      for (int dx = -14; dx <= 14; ++dx) {
        const glm::vec3 c = glm::vec3(image.At(px + dx, py + dy)) / 255.0f;
        ++total;
        if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.2f && HueDistance(Hue(c), want) < 15.0f) {
          ++matching;
        }
      }
    }
    EXPECT_GT(matching, total / 5) << "torso colour missing around pixel " << px << "," << py;
  }
}

// The shipped arena as the game frames it: its ground, water and obstacles, fighters at their
// spawn points mid-spin, a few mobs and props, from the gameplay camera's offset.
TEST_F(LooksScreenshot, ArenaSeenFromTheGameCamera) {
  const game::ArenaLoadResult loaded = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const game::ArenaData& arena = *loaded.data;

  engine::Engine engine;
  engine.AddScene(
      {"arena", [&arena](Scene& scene) {
         game::BuildGround(scene, arena.groundSize, arena.groundColor);
         for (const game::WaterSpec& w : arena.water) game::BuildWater(scene, w.position, w.size);
         for (const game::ObstacleSpec& o : arena.obstacles) {
           game::BuildObstacle(scene, o.kind, o.position, o.size, o.yaw, o.color);
         }
         for (std::size_t i = 0; i < arena.spawnPoints.size(); ++i) {
           const int look = static_cast<int>(i) % game::kHeroLookCount;
           engine::Animator& a = BuildFighter(scene, look, static_cast<int>(i) % game::kSwordLevels,
                                              arena.spawnPoints[i], 37.0f * static_cast<float>(i), 30.0f);
           a.SetTrigger(engine::kStartTrigger);
           if (i == 0) game::BuildAreaMarker(scene, *a.transform().parent(), 1.4f, {1, 1, 1, 0.5f});
         }
         for (int k = 0; k < game::kMobLookCount; ++k) {
           GameObject& holder = scene.CreateGameObject("Mob");
           const float a = 0.8f * static_cast<float>(k);
           holder.transform().SetPosition({4.0f + 9.0f * std::cos(a), 0.0f, 3.0f + 7.0f * std::sin(a)});
           holder.transform().SetRotation(engine::QuatFromEuler({0.0f, 45.0f * static_cast<float>(k), 0.0f}));
           holder.transform().SetLocalScale(glm::vec3(kMobScale));
           game::BuildMobLook(scene, holder.transform(), k);
         }
         int n = 0;
         for (const char* kind : {"crate", "barrel", "vase", "crystal"}) {
           for (int v = 0; v < 2; ++v, ++n) {
             GameObject& holder = scene.CreateGameObject("Prop");
             holder.transform().SetPosition({-6.0f + 1.9f * static_cast<float>(n), 0.0f, -4.0f});
             holder.transform().SetLocalScale(glm::vec3(kPropScale));
             game::BuildPropVisual(scene, holder.transform(), kind, v);
           }
         }
         game::BuildSpawnMarker(scene, {-3.0f, 0.0f, 4.0f}, {1.0f, 0.85f, 0.3f, 0.9f});
       }});
  engine.LoadScene(0);
  engine.StepFrames(45);

  render::RenderFrame f = Collect(*engine.activeScene());
  // The hero stands on the first spawn point; the camera hangs at the arena's near offset,
  // scaled out a little as a grown hero would see it, looking at the hero.
  const glm::vec3 hero = arena.spawnPoints.empty() ? glm::vec3(0.0f) : arena.spawnPoints[0];
  f.camera.position = hero + arena.nearOffset * 1.25f;
  f.camera.rotation = render::CameraView::LookRotation(f.camera.position, hero + glm::vec3(0.0f, 1.0f, 2.0f));
  f.camera.verticalFovDegrees = 50.0f;
  f.shadowArea = {hero + glm::vec3(0.0f, 0.0f, 4.0f), 22.0f};
  f.fog = {f.clearColor, 45.0f, 110.0f};
  const render::Image image = Shoot(f, "looks_arena.png");
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 89) {
    colours.insert(image.rgba[i] | (image.rgba[i + 1] << 8) | (image.rgba[i + 2] << 16));
  }
  EXPECT_GT(colours.size(), 800u) << "the arena is (nearly) blank";
}

}  // namespace

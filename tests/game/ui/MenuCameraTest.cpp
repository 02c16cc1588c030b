#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/VirtualCamera.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/arena/ArenaLoader.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/CameraEffects.h"
#include "game/ui/MenuCamera.h"

namespace game {
namespace {

using test::ArenaFixture;

// Degrees the hero's middle sits above the real camera's line of sight (negative: below).
float HeroAboveSight(ArenaFixture& arena) {
  const engine::Transform& cam = arena.scene().FindObjectOfType<engine::CameraBrain>()->transform();
  const glm::vec3 to = glm::inverse(cam.rotation()) * (arena.hero().transform().position() + glm::vec3(0, 1, 0) - cam.position());
  return glm::degrees(std::atan2(to.y, to.z));
}

TEST(MenuCamera, ShowsTheHeroHighAboveTheMenuThenHandsOverToTheGameplayCamera) {
  ArenaFixture arena;
  auto* brain = arena.scene().FindObjectOfType<engine::CameraBrain>();
  ASSERT_TRUE(brain);
  arena.engine().StepFrames(1);
  auto* menu = arena.scene().FindObjectOfType<MenuCamera>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(brain->live(), menu->GetComponent<engine::VirtualCamera>()) << "live from the first frame";
  // The name entry and the cards take the lower half: the hero stands well above the middle,
  // yet inside a 50 degree view.
  const float above = HeroAboveSight(arena);
  EXPECT_GT(above, 7.0f);
  EXPECT_LT(above, 20.0f);
  const float menuDistance = glm::distance(brain->transform().position(), arena.hero().transform().position());

  arena.StartMatch();
  arena.Simulate(2.0);  // the brain's blend is over
  EXPECT_FALSE(menu->gameObject().activeSelf());
  EXPECT_EQ(brain->live(), arena.scene().FindObjectOfType<CameraEffects>()->virtualCameraGameplay.Get());
  EXPECT_GT(glm::distance(brain->transform().position(), arena.hero().transform().position()), menuDistance)
      << "the match view pulls back from the close-up";
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The shipped arena's menu, with the hero on each spawn point in turn: a line from the menu
// camera to the hero's head, chest and knees meets nothing else (a ray through Bullet's world,
// so the trunks of trees, rocks, crates and rivals all count) before the hero.
TEST(MenuCamera, NothingStandsBetweenTheMenuCameraAndTheHeroOnAnySpawnPoint) {
  const ArenaLoadResult shipped = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  ASSERT_TRUE(shipped.ok()) << shipped.error;
  for (std::size_t spawn = 0; spawn < shipped.data->spawnPoints.size(); ++spawn) {
    const glm::vec3 at = shipped.data->spawnPoints[spawn];
    SCOPED_TRACE(testing::Message() << "spawn point " << spawn << " at " << at.x << "," << at.z);
    ArenaFixture arena(*shipped.data, 7);
    // The rest keep the spawn points the match gave them; the hero is put on this one, as its
    // first frame would.
    ArenaFixture::Place(arena.hero(), at);
    for (Character* r : arena.rivals()) {
      if (glm::distance(r->transform().position(), at) < 0.5f) ArenaFixture::Place(*r, at + glm::vec3(4, 0, 4));
    }
    arena.engine().StepFrames(3);
    auto* menu = arena.scene().FindObjectOfType<MenuCamera>();
    const engine::Transform& cam = arena.scene().FindObjectOfType<engine::CameraBrain>()->transform();
    auto& physics = arena.scene().GetSystem<engine::PhysicsWorld>();
    for (const float height : {0.4f, 1.0f, 1.6f}) {
      const glm::vec3 target = at + glm::vec3(0.0f, height, 0.0f);
      const glm::vec3 d = target - cam.position();
      engine::RaycastHit hit;
      if (!physics.Raycast(cam.position(), d, glm::length(d), engine::Layers::kDefaultRaycastLayers, hit, false)) continue;
      bool hero = false;
      for (const engine::Transform* t = &hit.gameObject->transform(); t; t = t->parent()) hero = hero || t == &arena.hero().transform();
      EXPECT_TRUE(hero) << hit.gameObject->name() << " stands between the menu camera and the hero, " << height
                        << " m up (the view turned " << menu->turn() << " degrees)";
    }
    // The view still looks down on the hero from the usual height and distance.
    EXPECT_NEAR(cam.position().y - at.y, menu->offset.y, 0.5f);
    EXPECT_NEAR(glm::length(glm::vec2(cam.position().x - at.x, cam.position().z - at.z)),
                glm::length(glm::vec2(menu->offset.x, menu->offset.z)), 0.5f);
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The view is picked again once the hero stands somewhere new, and what stood still keeps the
// box it had; whoever moved in the meantime is seen where it stands now, not where it stood.
TEST(MenuCamera, PicksTheViewAgainAroundARivalWhoStepsIntoTheLineOfSight) {
  ArenaFixture arena;
  arena.engine().StepFrames(3);
  auto* menu = arena.scene().FindObjectOfType<MenuCamera>();
  ASSERT_TRUE(menu);
  ASSERT_FALSE(arena.rivals().empty());
  const float before = menu->turn();
  const glm::vec3 feet = arena.hero().transform().position();
  const glm::quat turn = glm::angleAxis(glm::radians(before), glm::vec3(0, 1, 0));
  const glm::vec3 towardsCamera = glm::normalize(turn * glm::vec3(menu->offset.x, 0.0f, menu->offset.z));
  ArenaFixture::Place(*arena.rivals().front(), feet + towardsCamera * 1.2f);

  menu->Frame();
  EXPECT_NE(menu->turn(), before) << "the rival now stands where the camera looked through";
  ArenaFixture::Place(*arena.rivals().front(), feet + towardsCamera * 30.0f);
  menu->Frame();
  EXPECT_EQ(menu->turn(), before) << "with the rival gone the first view is clear again";
}

}  // namespace
}  // namespace game

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/VirtualCamera.h"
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

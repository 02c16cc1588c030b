#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Layers.h"
#include "engine/core/Scene.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/BoxCollider.h"
#include "game/characters/Character.h"
#include "game/ui/DeathEffects.h"
#include "game/support/ArenaFixture.h"
#include "game/support/GameTestSupport.h"

namespace game {
using test::ArenaFixture;
namespace {

engine::BoxCollider& Pond(ArenaFixture& arena) {
  engine::BoxCollider* pond = nullptr;
  for (auto* box : arena.scene().FindObjectsOfType<engine::BoxCollider>())
    if (box->gameObject().layer() == engine::Layers::NameToLayer("Water")) pond = box;
  EXPECT_NE(pond, nullptr);
  return *pond;
}

int SplashesPlaying(ArenaFixture& arena) {
  int playing = 0;
  for (const auto& fx : arena.scene().FindObjectsOfType<DeathEffects>().front()->splashes)
    if (fx && fx->isPlaying()) ++playing;
  return playing;
}

TEST(DeathEffects, ADrowningSplashesAndTheBodySinksOverASecond) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  ArenaFixture::Place(*arena.rivals()[1], {9.0f, 0.0f, 9.0f});  // the match goes on after the drowning
  ASSERT_EQ(SplashesPlaying(arena), 0);
  engine::GameObject& body = rival.animator->gameObject();
  const glm::vec3 root = rival.transform().position();
  const float before = body.transform().position().y;

  rival.OnTriggerEnter(Pond(arena));
  ASSERT_TRUE(rival.IsDead());
  EXPECT_EQ(SplashesPlaying(arena), 1);

  float last = before;
  for (int quarter = 1; quarter <= 4; ++quarter) {
    arena.Simulate(0.25);
    const float y = body.transform().position().y;
    EXPECT_LT(y, last) << "still sinking after " << quarter << " quarter(s) of a second";
    last = y;
  }
  EXPECT_NEAR(before - last, DeathEffects::kSinkDepth, 0.05f) << "under the surface after a second";
  arena.Simulate(0.5);
  EXPECT_NEAR(body.transform().position().y, last, 1e-4f) << "it settles";
  EXPECT_EQ(rival.transform().position(), root) << "only the look sinks, the rules' body stays";
  EXPECT_TRUE(body.activeSelf()) << "a drowned body stays whole";
}

TEST(DeathEffects, ASwordDeathMakesNoSplash) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  rival.TakeDamage(100000, &arena.hero());
  arena.Simulate(0.5);
  EXPECT_EQ(SplashesPlaying(arena), 0);
}

}  // namespace
}  // namespace game

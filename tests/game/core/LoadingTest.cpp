/*
 * Checks that the loading screen fills its slider in step with time and opens the next scene when
 * loadingTime is over. LoadingFixture builds a scene with both parts and one more scene to go to,
 * so the build index moves from 0 to 1.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Slider.h"
#include "game/core/Loading.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

struct LoadingFixture {
  explicit LoadingFixture(float seconds)
      : world([seconds](engine::Scene& s) {
          auto& bar = s.CreateGameObject("Bar").AddComponent<engine::Slider>();
          auto& loading = s.CreateGameObject("Loading").AddComponent<Loading>();
          loading.loadingTime = seconds;
          loading.slider = engine::Ref<engine::Slider>(&bar);
        }, {}, 7, 1) {}
  test::SceneFixture world;
  [[nodiscard]] int sceneIndex() { return world.engine.activeScene()->buildIndex(); }
  // Looks the slider up on each call and dereferences it, so ask only while the loading scene is
  // open.
  [[nodiscard]] float bar() { return world.scene().FindObjectOfType<engine::Slider>()->value(); }
};

TEST(LoadingScreen, FillsEvenlyThenOpensTheNextScene) {
  LoadingFixture f(3);
  f.world.Simulate(1.0);
  EXPECT_NEAR(f.bar(), 1.0f / 3.0f, 0.01f);
  f.world.Simulate(1.0);
  EXPECT_NEAR(f.bar(), 2.0f / 3.0f, 0.01f);
  EXPECT_EQ(f.sceneIndex(), 0);
  // The total is now 3.05 seconds, just past the three.
  f.world.Simulate(1.05);
  EXPECT_EQ(f.sceneIndex(), 1);
}

TEST(LoadingScreen, APartOfASecondIsKeptNotRoundedAway) {
  // The page's own bar may have taken most of the two seconds: what is left runs as it is.
  LoadingFixture f(0.5f);
  f.world.Simulate(0.25);
  EXPECT_NEAR(f.bar(), 0.5f, 0.05f);
  EXPECT_EQ(f.sceneIndex(), 0);
  f.world.Simulate(0.3);
  EXPECT_EQ(f.sceneIndex(), 1);
}

TEST(LoadingScreen, ZeroSecondsOpensAtTheFirstTweenStep) {
  LoadingFixture f(0);
  f.world.engine.StepFrames(1);
  EXPECT_EQ(f.sceneIndex(), 1);
}

}  // namespace
}  // namespace game

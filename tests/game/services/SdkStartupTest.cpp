/*
 * Checks when the analytics and social SDKs are started and when the social one is told that the
 * app is active. Fakes take the place of the real SDKs and count the calls, and FakeSocial holds
 * back each start-up callback until a test calls Finish. The fakes must be installed before a
 * scene is built, because the services in the scene start the installed SDKs while it loads. The
 * tests then step frames, reload the scene or pause the engine, and compare the counters.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/services/AnalyticsSdk.h"
#include "game/services/FacebookAnalytics.h"
#include "game/services/GAInit.h"
#include "game/services/HapticManager.h"
#include "game/services/SocialSdk.h"
#include "game/support/ArenaFixture.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

class FakeAnalytics final : public AnalyticsSdk {
 public:
  int initializations = 0;
  void Initialize() override { ++initializations; }
};

// A social SDK whose start-up finishes only when the test says so.
class FakeSocial final : public SocialSdk {
 public:
  int inits = 0;
  int activations = 0;
  bool ready = false;
  std::vector<InitCallback> pending;

  void Init(InitCallback onInitComplete) override {
    ++inits;
    // The callback is only stored, so two Init calls before a Finish leave two entries waiting
    // here.
    pending.push_back(std::move(onInitComplete));
  }
  [[nodiscard]] bool IsInitialized() const override { return ready; }
  void ActivateApp() override { ++activations; }

  /// Start-up ends, well or badly, and every waiting callback runs.
  void Finish(bool succeeded) {
    // Set before the callbacks run, so a callback that asks IsInitialized already sees how the
    // start-up ended.
    ready = succeeded;
    std::vector<InitCallback> callbacks;
    // Emptying `pending` first means each callback runs once, and an Init made from inside a
    // callback waits for the next Finish instead of growing the vector being walked.
    callbacks.swap(pending);
    for (auto& cb : callbacks) cb();
  }
};

// Installs the fakes for one test and puts the null SDKs back afterwards.
struct InstalledSdks {
  std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
  std::shared_ptr<FakeSocial> social = std::make_shared<FakeSocial>();
  InstalledSdks() {
    AnalyticsSdk::Install(analytics);
    SocialSdk::Install(social);
  }
  ~InstalledSdks() {
    AnalyticsSdk::Install(nullptr);
    SocialSdk::Install(nullptr);
  }
};

void BuildServices(engine::Scene& s) {
  auto& services = s.CreateGameObject("Services");
  services.AddComponent<GAInit>();
  services.AddComponent<FacebookAnalytics>();
}

TEST(SdkStartup, EachCreationStartsBothSdksOnce) {
  // Declared before the world and so destroyed after it: the fakes stay installed until the scene
  // is gone.
  InstalledSdks sdks;
  test::SceneFixture world(BuildServices);
  EXPECT_EQ(sdks.analytics->initializations, 1);
  EXPECT_EQ(sdks.social->inits, 1);
  world.engine.StepFrames(30);
  EXPECT_EQ(sdks.analytics->initializations, 1);
  EXPECT_EQ(sdks.social->inits, 1);
  world.engine.LoadScene(0);
  EXPECT_EQ(sdks.analytics->initializations, 2);
  EXPECT_EQ(sdks.social->inits, 2);
}

TEST(SdkStartup, ActivationsFollowStartUpAndReturnsFromTheBackground) {
  // Steps: 'b' to the background, 'f' back to the foreground, 'k' start-up succeeds,
  // 'x' start-up fails. `activations` is the count after each step.
  struct Case {
    const char* name;
    std::string steps;
    std::vector<int> activations;
  };
  // In "kbfbf" the start-up activates once and each 'f' after a 'b' adds one: 1, 1, 2, 2, 3. In
  // "bfk" the return comes too early to count, so only the 'k' activates.
  const Case cases[] = {
      {"ready at once", "kbfbf", {1, 1, 2, 2, 3}},
      {"back before the SDK is ready", "bfk", {0, 0, 1}},
      {"a failed start-up reports nothing", "xbf", {0, 0, 0}},
      {"a foreground signal without a pause is no return", "kbff", {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledSdks sdks;
    test::SceneFixture world(BuildServices);
    ASSERT_EQ(c.steps.size(), c.activations.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      switch (c.steps[i]) {
        case 'b': world.engine.SetApplicationPaused(true); break;
        case 'f': world.engine.SetApplicationPaused(false); break;
        case 'k': sdks.social->Finish(true); break;
        case 'x': sdks.social->Finish(false); break;
      }
      world.engine.StepFrames(1);
      EXPECT_EQ(sdks.social->activations, c.activations[i]) << "after step " << i << " '" << c.steps[i] << "'";
    }
  }
}

TEST(SdkStartup, StartUpFinishingAfterItsSceneIsGoneReportsOnlyForTheLiveComponent) {
  InstalledSdks sdks;
  test::SceneFixture world(BuildServices);
  world.engine.LoadScene(0);  // the first component is destroyed before the SDK answers
  // Neither component has been answered yet. Two callbacks will run, but the one belonging to the
  // destroyed component must do nothing, hence the single activation below.
  ASSERT_EQ(sdks.social->pending.size(), 2u);
  sdks.social->Finish(true);
  EXPECT_EQ(sdks.social->activations, 1);
}

TEST(SdkStartup, TheArenaStartsHapticsAnalyticsAndTheSocialNetwork) {
  InstalledSdks sdks;
  test::ArenaFixture arena;
  EXPECT_EQ(sdks.analytics->initializations, 1);
  EXPECT_EQ(sdks.social->inits, 1);
  EXPECT_EQ(arena.scene().FindObjectsOfType<GAInit>().size(), 1u);
  EXPECT_EQ(arena.scene().FindObjectsOfType<FacebookAnalytics>().size(), 1u);
  EXPECT_NE(HapticManager::Instance(), nullptr);
  sdks.social->Finish(true);
  EXPECT_EQ(sdks.social->activations, 1);
  // No frame is stepped between pause and return, so the calls themselves must raise the count
  // from 1 to 2.
  arena.engine().SetApplicationPaused(true);
  arena.engine().SetApplicationPaused(false);
  EXPECT_EQ(sdks.social->activations, 2);
}

}  // namespace
}  // namespace game

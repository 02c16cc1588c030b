/*
 * Checks which vibration presets HapticManager sends to the installed HapticBackend, alone in a
 * scene and during arena hits. InstalledHaptics puts a recording fake in the shared backend slot,
 * and the tests read the fake's list after calling the manager or dealing damage. The manager is
 * found through Instance() and plays nothing before its first frame. Tests that use it alone
 * therefore install the fake, build the scene, step one frame and then play.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/core/SettingsStore.h"
#include "game/services/HapticManager.h"
#include "game/support/ArenaFixture.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

using Preset = HapticBackend::Preset;

// A phone's vibration engine that only remembers what it was asked to play.
class FakeHaptics final : public HapticBackend {
 public:
  bool supported = true;
  // Keeps order and repeats, so a comparison with a one-element list also catches a preset played
  // twice.
  std::vector<Preset> played;
  [[nodiscard]] bool IsSupported() const override { return supported; }
  void Play(Preset preset) override { played.push_back(preset); }
};

// Installs a fake for one test and puts the null backend back afterwards.
struct InstalledHaptics {
  // Shared ownership lets the test go on reading the fake while it is installed. It is created
  // before the constructor body runs, so Install receives a real object.
  std::shared_ptr<FakeHaptics> fake = std::make_shared<FakeHaptics>();
  InstalledHaptics() { HapticBackend::Install(fake); }
  ~InstalledHaptics() { HapticBackend::Install(nullptr); }
};

TEST(HapticManager, SecondManagerLosesItsComponentButKeepsItsObject) {
  // Declared before the world and so destroyed after it, which keeps the fake installed for as
  // long as the managers exist.
  InstalledHaptics haptics;
  test::SceneFixture world([](engine::Scene& s) {
    s.CreateGameObject("First").AddComponent<HapticManager>();
    s.CreateGameObject("Second").AddComponent<HapticManager>();
  });
  engine::GameObject* first = world.scene().Find("First");
  engine::GameObject* second = world.scene().Find("Second");
  ASSERT_TRUE(first && second);
  // The first manager is already the instance before a frame has run, and adding the second did
  // not replace it.
  EXPECT_EQ(HapticManager::Instance(), first->GetComponent<HapticManager>());
  // The surplus component is expected to be gone after this frame, while its object stays in the
  // scene.
  world.engine.StepFrames(1);
  EXPECT_EQ(world.scene().Find("Second"), second);
  EXPECT_EQ(second->GetComponent<HapticManager>(), nullptr);
  EXPECT_EQ(HapticManager::Instance(), first->GetComponent<HapticManager>());

  // Once the manager's component is gone, the next one created takes over.
  world.scene().Destroy(*first->GetComponent<HapticManager>());
  // Gives the destruction a frame to take effect before the instance is expected to be null.
  world.engine.StepFrames(1);
  EXPECT_EQ(HapticManager::Instance(), nullptr);
  auto& third = world.scene().CreateGameObject("Third").AddComponent<HapticManager>();
  EXPECT_EQ(HapticManager::Instance(), &third);
}

TEST(HapticManager, NothingPlaysBeforeTheFirstFrameOrWithoutSupport) {
  for (bool supported : {true, false}) {
    InstalledHaptics haptics;
    // Set before the scene is built, so the manager cannot see the fake's default of true in the
    // unsupported case.
    haptics.fake->supported = supported;
    test::SceneFixture world([](engine::Scene& s) { s.CreateGameObject("Haptics").AddComponent<HapticManager>(); });
    HapticManager& manager = *HapticManager::Instance();
    manager.PlayHeavyHaptic();  // a hit before the manager's first frame
    // Holds in both rounds: even a supported device stays silent until a frame has run.
    EXPECT_TRUE(haptics.fake->played.empty());
    world.engine.StepFrames(1);
    EXPECT_EQ(manager.isHapticSupported(), supported);
    manager.PlayHeavyHaptic();
    EXPECT_EQ(haptics.fake->played, supported ? std::vector<Preset>{Preset::HeavyImpact} : std::vector<Preset>{})
        << "supported: " << supported;
  }
}

// Member function pointers let one loop call the eight operations. Soft and light share a preset,
// so the name is what tells their failures apart.
TEST(HapticManager, EachOperationPlaysItsPreset) {
  struct Case {
    void (HapticManager::*play)();
    Preset preset;
    const char* name;
  };
  const Case cases[] = {
      {&HapticManager::PlayRigidHaptic, Preset::RigidImpact, "rigid"},
      {&HapticManager::PlaySoftHaptic, Preset::LightImpact, "soft (the light preset)"},
      {&HapticManager::PlayLightHaptic, Preset::LightImpact, "light"},
      {&HapticManager::PlaySelectionHaptic, Preset::Selection, "selection"},
      {&HapticManager::PlayFailureHaptic, Preset::Failure, "failure"},
      {&HapticManager::PlaySuccessHaptic, Preset::Success, "success"},
      {&HapticManager::PlayWarningHaptic, Preset::Warning, "warning"},
      {&HapticManager::PlayHeavyHaptic, Preset::HeavyImpact, "heavy"},
  };
  InstalledHaptics haptics;
  test::SceneFixture world([](engine::Scene& s) { s.CreateGameObject("Haptics").AddComponent<HapticManager>(); });
  world.engine.StepFrames(1);
  for (const Case& c : cases) {
    // Emptied for each case, so a missing or extra preset is reported against the operation that
    // caused it.
    haptics.fake->played.clear();
    (HapticManager::Instance()->*c.play)();
    EXPECT_EQ(haptics.fake->played, std::vector<Preset>{c.preset}) << c.name;
  }
}

TEST(HapticManager, ArenaHitsPlayHeavyWhenTheHeroIsHitAndLightWhenItHits) {
  InstalledHaptics haptics;
  // Two rivals, so that one can hit the other without the hero taking part.
  test::ArenaFixture arena(test::SmallArena(2));
  ASSERT_NE(HapticManager::Instance(), nullptr);
  arena.StartMatch();
  Character& hero = arena.hero();
  auto rivals = arena.rivals();
  rivals[0]->TakeDamage(5, rivals[1]);
  EXPECT_TRUE(haptics.fake->played.empty()) << "rivals fighting each other play nothing";
  // The second argument is the attacker. With the hero as victim the preset is heavy; with the
  // hero as attacker, further down, it is light.
  hero.TakeDamage(5, rivals[0]);
  EXPECT_EQ(haptics.fake->played, std::vector<Preset>{Preset::HeavyImpact});
  haptics.fake->played.clear();
  rivals[1]->TakeDamage(5, &hero);
  EXPECT_EQ(haptics.fake->played, std::vector<Preset>{Preset::LightImpact});
}

TEST(HapticManager, VibrationTurnedOffInTheSettingsPlaysNothing) {
  InstalledHaptics installed;
  FakeHaptics* fake = installed.fake.get();
  test::SceneFixture world([](engine::Scene& s) { s.CreateGameObject("Haptics").AddComponent<HapticManager>(); });
  world.engine.StepFrames(1);
  HapticManager& haptics = *HapticManager::Instance();
  SettingsStore& store = world.scene().GetSystem<SettingsStore>();
  haptics.PlayHeavyHaptic();
  // Change takes a complete GameSettings, so the current one is copied and a single field altered,
  // which leaves the other settings as they were.
  GameSettings off = store.current();
  off.vibrationOn = false;
  store.Change(off);
  haptics.PlayHeavyHaptic();
  haptics.PlayLightHaptic();
  // One from the first call and none from the two made while vibration was off.
  EXPECT_EQ(fake->played.size(), 1u) << "only the preset before vibration was turned off";
  GameSettings on = off;
  on.vibrationOn = true;
  store.Change(on);
  // No frame is stepped after the change, so turning vibration back on must work at once with the
  // same manager.
  haptics.PlayLightHaptic();
  EXPECT_EQ(fake->played.size(), 2u);
}

}  // namespace
}  // namespace game

/*
 * Boots a whole GameSession on a small arena, clicks the settings panel's buttons and checks that
 * the SettingsStore, the panel's labels and the live joystick follow. The clicks build on one
 * another, so moving one changes the values expected after it. At the end the session goes on to
 * the next match, where the joystick is looked up again.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "game/core/SettingsStore.h"
#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using Side = engine::Joystick::Side;

TEST(SettingsPanel, ItsControlsChangeTheStoreAndTheStickFollowsItsSide) {
  test::TempDir dir;
  SessionOptions o;
  o.arena = test::SmallArena();
  o.loadingTime = 0;
  // The preferences go to a file in the temporary directory, so the test starts from default
  // settings. `dir` is declared before the session and so outlives it.
  o.preferencesPath = dir.File("prefs.sqlite3");
  GameSession session(o);
  session.Boot();
  ASSERT_TRUE(session.RunUntilArena(10));
  session.engine().StepFrames(1);
  engine::Scene& scene = *session.engine().activeScene();
  auto* panel = scene.FindObjectOfType<SettingsPanel>();
  ASSERT_TRUE(panel);
  SettingsStore& store = scene.GetSystem<SettingsStore>();

  panel->Open();
  EXPECT_TRUE(panel->isOpen());
  panel->volumeDownButton->Click();
  panel->volumeDownButton->Click();
  EXPECT_EQ(store.current().volume, 80);
  EXPECT_EQ(panel->volumeText->text, "80%");
  panel->soundButton->Click();
  EXPECT_FALSE(store.current().soundOn);
  EXPECT_EQ(panel->soundText->text, "OFF");
  // Muting changes only the label and the switch; the stored 80 is kept, which is why one press up
  // gives 90.
  EXPECT_EQ(panel->volumeText->text, "MUTED");
  panel->volumeUpButton->Click();
  EXPECT_TRUE(store.current().soundOn) << "turning the volume up turns the sound back on";
  EXPECT_EQ(store.current().volume, 90);
  panel->vibrationButton->Click();
  EXPECT_FALSE(store.current().vibrationOn);
  panel->graphicsButton->Click();
  EXPECT_EQ(store.current().graphicsQuality, GraphicsQualitySetting::Low);
  EXPECT_EQ(panel->graphicsText->text, "LOW");

  engine::Joystick* stick = UIManager::Instance().joystick.Get();
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->side, Side::Either);
  panel->joystickButton->Click();
  EXPECT_EQ(stick->side, Side::Left) << "applied at once";
  EXPECT_EQ(panel->joystickText->text, "LEFT");
  panel->backButton->Click();
  EXPECT_FALSE(panel->isOpen());

  // The next match reads the stored side for its own stick.
  UIManager::Instance().NextLevel();
  session.engine().StepFrames(2);
  // `stick` belongs to the match just left, so the joystick is fetched again rather than read
  // through the old pointer.
  engine::Joystick* next = UIManager::Instance().joystick.Get();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->side, Side::Left);
}

}  // namespace
}  // namespace game

/*
 * Checks that GameSettings survive being stored and reloaded, that unusable stored values fall
 * back to defaults, and how volume and the sound switch give the output gain. Changes go through
 * the scene's SettingsStore, which writes them to preferences; Load turns preferences back into
 * settings. Comparing whole GameSettings values covers all the chosen options at once.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Joystick.h"
#include "game/core/GameSettings.h"
#include "game/core/SettingsStore.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

using Side = engine::Joystick::Side;

TEST(GameSettings, StoredWithTheProgressAndReadBackAfterReopening) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  GameSettings chosen;
  chosen.soundOn = false;
  chosen.volume = 40;
  chosen.vibrationOn = false;
  chosen.joystickSide = Side::Left;
  chosen.graphicsQuality = GraphicsQualitySetting::Low;
  {
    test::SceneFixture world([](engine::Scene&) {}, file);
    EXPECT_EQ(world.scene().GetSystem<SettingsStore>().current(), GameSettings{}) << "a first start has the defaults";
    world.scene().GetSystem<SettingsStore>().Change(chosen);
    // Flushed at once: another reader of the file sees it while the game still runs.
    engine::Preferences reader(file);
    EXPECT_EQ(GameSettings::Load(reader), chosen);
  }
  engine::Preferences reopened(file);
  EXPECT_EQ(GameSettings::Load(reopened), chosen);
  // Side and quality are stored as words and not as enum numbers, so these exact spellings are
  // part of the stored format.
  EXPECT_EQ(reopened.GetString(GameSettings::JoystickSideKey), "left");
  EXPECT_EQ(reopened.GetString(GameSettings::GraphicsQualityKey), "low");
  EXPECT_EQ(reopened.GetInt(GameSettings::VolumeKey), 40);
}

TEST(GameSettings, StoredValuesTheGameCannotUseReadAsDefaults) {
  struct Case {
    const char* name;
    std::function<void(engine::Preferences&)> write;
    std::function<bool(const GameSettings&)> defaulted;
  };
  // Each unusable value is replaced, not clamped: a volume of 250 and one of -5 both read as 100.
  // A value of the wrong type is treated like an unknown word.
  const std::vector<Case> cases = {
      {"volume above 100", [](auto& p) { p.SetInt(GameSettings::VolumeKey, 250); }, [](auto& s) { return s.volume == 100; }},
      {"negative volume", [](auto& p) { p.SetInt(GameSettings::VolumeKey, -5); }, [](auto& s) { return s.volume == 100; }},
      {"unknown side", [](auto& p) { p.SetString(GameSettings::JoystickSideKey, "middle"); },
       [](auto& s) { return s.joystickSide == Side::Either; }},
      {"side stored as a number", [](auto& p) { p.SetInt(GameSettings::JoystickSideKey, 1); },
       [](auto& s) { return s.joystickSide == Side::Either; }},
      {"unknown quality", [](auto& p) { p.SetString(GameSettings::GraphicsQualityKey, "ultra"); },
       [](auto& s) { return s.graphicsQuality == GraphicsQualitySetting::Auto; }},
  };
  for (const Case& c : cases) {
    engine::Preferences prefs("");
    c.write(prefs);
    // Capture starts after the write, so the count covers only what Load logs.
    test::LogCapture logs;
    EXPECT_TRUE(c.defaulted(GameSettings::Load(prefs))) << c.name;
    EXPECT_EQ(logs.lines().size(), 1u) << c.name << ": one warning names the setting";
  }
}

TEST(GameSettings, TheOutputGainIsTheVolumeOrSilence) {
  GameSettings s;
  s.volume = 70;
  EXPECT_FLOAT_EQ(s.MasterGain(), 0.7f);
  // The switch overrides the volume: with 70 still set, the gain drops from 0.7 to 0.
  s.soundOn = false;
  EXPECT_FLOAT_EQ(s.MasterGain(), 0.0f);
}

}  // namespace
}  // namespace game

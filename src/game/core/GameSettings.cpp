/*
 * Moves the player's settings between the struct and the preferences store. Load begins with a
 * default-constructed GameSettings, so each key falls back to that member's initial value, and
 * Save writes the same keys in the form Load reads. Enum choices are stored under the spelling
 * from Name, which ByName matches in reverse, so changing a spelling sends stored choices back to
 * their defaults.
 */
#include "game/core/GameSettings.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

namespace game {
namespace {

using Side = engine::Joystick::Side;

// Each choice that can be saved must be listed in `values`; one left out would be stored by name
// but refused here with a warning.
template <class Enum, std::size_t N>
Enum ByName(const engine::Preferences& prefs, const char* key, const Enum (&values)[N], Enum fallback) {
  if (!prefs.HasKey(key)) return fallback;
  const std::string stored = prefs.GetString(key, "");
  for (Enum v : values) {
    if (stored == GameSettings::Name(v)) return v;
  }
  engine::Log::Warning(std::string("Setting ") + key + " holds \"" + stored + "\", which is not one of its choices; using " +
                       GameSettings::Name(fallback) + ".");
  return fallback;
}

bool Flag(const engine::Preferences& prefs, const char* key, bool fallback) {
  return prefs.GetInt(key, fallback ? 1 : 0) != 0;
}

}  // namespace

// Clamped here too, because `volume` is a public field that can be set directly: 150 gives 1.0 and
// 40 gives 0.4.
float GameSettings::MasterGain() const { return soundOn ? static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f : 0.0f; }

const char* GameSettings::Name(Side side) {
  switch (side) {
    case Side::Left: return "left";
    case Side::Right: return "right";
    case Side::Either: break;
  }
  return "either";
}

const char* GameSettings::Name(GraphicsQualitySetting quality) {
  switch (quality) {
    case GraphicsQualitySetting::Low: return "low";
    case GraphicsQualitySetting::High: return "high";
    case GraphicsQualitySetting::Auto: break;
  }
  return "auto";
}

GameSettings GameSettings::Load(const engine::Preferences& prefs) {
  GameSettings s;
  s.soundOn = Flag(prefs, SoundOnKey, s.soundOn);
  s.vibrationOn = Flag(prefs, VibrationOnKey, s.vibrationOn);
  const int volume = prefs.GetInt(VolumeKey, s.volume);
  // An out-of-range volume is replaced, not clamped: a stored -5 reads as the default 100, not as
  // 0.
  if (volume < 0 || volume > 100) {
    engine::Log::Warning("Setting " + std::string(VolumeKey) + " holds " + std::to_string(volume) +
                         ", outside 0..100; using " + std::to_string(s.volume) + ".");
  } else {
    s.volume = volume;
  }
  static constexpr Side kSides[] = {Side::Either, Side::Left, Side::Right};
  s.joystickSide = ByName(prefs, JoystickSideKey, kSides, s.joystickSide);
  static constexpr GraphicsQualitySetting kQualities[] = {GraphicsQualitySetting::Auto, GraphicsQualitySetting::Low,
                                                          GraphicsQualitySetting::High};
  s.graphicsQuality = ByName(prefs, GraphicsQualityKey, kQualities, s.graphicsQuality);
  return s;
}

void GameSettings::Save(engine::Preferences& prefs) const {
  prefs.SetInt(SoundOnKey, soundOn ? 1 : 0);
  prefs.SetInt(VolumeKey, std::clamp(volume, 0, 100));
  prefs.SetInt(VibrationOnKey, vibrationOn ? 1 : 0);
  prefs.SetString(JoystickSideKey, Name(joystickSide));
  prefs.SetString(GraphicsQualityKey, Name(graphicsQuality));
  prefs.Save();
}

}  // namespace game

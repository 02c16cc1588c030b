#pragma once

#include <string_view>

#include "engine/ui/Joystick.h"

namespace engine {
class Preferences;
}

namespace game {

/// The graphics quality the player asked for; Auto lets the renderer choose by frame times.
enum class GraphicsQualitySetting { Auto, Low, High };

/// The player's settings, kept with the progress in the preferences store. Plain data: the game
/// applies what it owns (vibration, the joystick's side) and the window layer the rest (sound
/// volume, graphics quality). Missing or unreadable keys read as the defaults below.
struct GameSettings {
  bool soundOn = true;
  int volume = 100;  ///< Master volume, percent, 0..100.
  bool vibrationOn = true;
  engine::Joystick::Side joystickSide = engine::Joystick::Side::Either;
  GraphicsQualitySetting graphicsQuality = GraphicsQualitySetting::Auto;

  /// Keys in the preferences store.
  static constexpr const char* SoundOnKey = "SoundOn";
  static constexpr const char* VolumeKey = "SoundVolume";
  static constexpr const char* VibrationOnKey = "VibrationOn";
  static constexpr const char* JoystickSideKey = "JoystickSide";
  static constexpr const char* GraphicsQualityKey = "GraphicsQuality";

  /// The output gain, 0..1: the volume, or 0 with the sound off.
  [[nodiscard]] float MasterGain() const;

  /// Reads the settings from `prefs`; a value out of range or of an unknown name is logged as a
  /// warning and read as its default.
  static GameSettings Load(const engine::Preferences& prefs);
  /// Writes every setting into `prefs` and flushes the store.
  void Save(engine::Preferences& prefs) const;

  /// "either", "left", "right": the stored spelling of a joystick side.
  static const char* Name(engine::Joystick::Side side);
  /// "auto", "low", "high": the stored spelling of a graphics quality.
  static const char* Name(GraphicsQualitySetting quality);

  bool operator==(const GameSettings&) const = default;
};

}  // namespace game

#pragma once

#include "engine/platform/HapticBackend.h"

struct _SDL_GameController;

namespace render {

/// Haptics on the desktop: the first connected game controller rumbles. Unsupported while no
/// controller with rumble motors is connected. Needs SDL's game controller subsystem (the Window
/// starts it).
class GamepadHaptics final : public engine::HapticBackend {
 public:
  /// Motor strengths (0..1) and length of one preset's rumble.
  struct Rumble {
    float low = 0.0f;   ///< The heavy, low-frequency motor.
    float high = 0.0f;  ///< The light, high-frequency motor.
    int milliseconds = 0;
  };
  /// Looks for a controller on first use, and again whenever the one it had is unplugged.
  GamepadHaptics() = default;
  ~GamepadHaptics() override;
  GamepadHaptics(const GamepadHaptics&) = delete;
  GamepadHaptics& operator=(const GamepadHaptics&) = delete;

  [[nodiscard]] bool IsSupported() const override;
  /// Rumbles the controller with the preset's pattern; nothing without a controller.
  void Play(Preset preset) override;
  /// The pattern each preset plays.
  static Rumble RumbleFor(Preset preset);

 private:
  _SDL_GameController* Pad() const;
  mutable _SDL_GameController* _pad = nullptr;
};

}  // namespace render

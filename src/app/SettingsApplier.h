#pragma once

#include <optional>

#include "game/core/GameSettings.h"

namespace engine {
class Engine;
}

namespace render {
class AudioBridge;
}

namespace app {

/// Puts the player's settings into the window layer: the volume (0 with the sound off) into the
/// audio's master gain, the graphics quality into the renderer's tier (auto hands the choice
/// back to the renderer; at start-up it leaves a tier chosen on the command line alone). Reads the running scene's
/// settings each frame and applies only what changed, so a change on the settings screen is
/// heard and seen at once.
class SettingsApplier {
 public:
  explicit SettingsApplier(render::AudioBridge& audio) : _audio(audio) {}

  /// Applies the settings of `engine`'s scene (the stored ones when it holds none yet).
  void Apply(engine::Engine& engine);
  /// Applies `settings` where they differ from the last ones applied (all of them the first time).
  void Apply(const game::GameSettings& settings);

  /// The graphics quality the renderer was last asked for.
  [[nodiscard]] game::GraphicsQualitySetting graphicsQuality() const;

 private:
  render::AudioBridge& _audio;
  std::optional<game::GameSettings> _applied;
};

}  // namespace app

#pragma once

#include "engine/core/Scene.h"

namespace game {

class PausePanel;

/// Builds the pause button, the pause panel, the settings screen and the menu's settings
/// button on a screen canvas of their own, drawn over the HUD.
class PauseMenuFactory {
 public:
  /// Creates the canvas and wires a PausePanel and a SettingsPanel to it. Call at the end of
  /// the arena's build, so the objects built before keep their instance numbers.
  static PausePanel& Build(engine::Scene& scene);
};

}  // namespace game

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
}

namespace game {

/// Glue between the menu screen and the match: the play button starts the match, the menu
/// gives way to the match HUD, and the outcome panels' buttons open the next match.
class MenuFlow : public engine::Component {
 public:
  engine::Ref<engine::GameObject> menuPanel;
  engine::Ref<engine::GameObject> matchHud;  ///< Leaderboard, joystick: shown once the match runs.
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Button> confirmNameButton;
  std::vector<engine::Ref<engine::Button>> nextButtons;

  void Start() override;
  /// What the play button does; the headless autopilot presses it too.
  void Play();
};

}  // namespace game

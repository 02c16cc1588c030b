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
  engine::Ref<engine::GameObject> menuPanel;      ///< Name entry, cards, play: hidden once the match runs.
  engine::Ref<engine::GameObject> matchHud;       ///< Leaderboard, joystick: shown once the match runs.
  engine::Ref<engine::Button> playButton;         ///< Starts the match (Play).
  engine::Ref<engine::Button> confirmNameButton;  ///< Saves the typed name.
  std::vector<engine::Ref<engine::Button>> nextButtons;  ///< On the outcome panels: the next match.

  void Awake() override;
  /// Wires the buttons; the name field's end of editing saves a name that differs from the shown one.
  void Start() override;
  /// What the play button does: asks the match to start (the menu goes when it does).
  void Play();

 private:
  void ShowMatchHud();
};

}  // namespace game

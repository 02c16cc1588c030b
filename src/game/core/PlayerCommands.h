#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace game {

/// Everything the player does in one frame, as plain data. One source fills it for a frame
/// (the window's or the page's input mapping, the headless autopilot, or a replay), and the
/// match's rules take it at the start of that frame, before any component's Update, so a
/// frame kept in a replay plays back exactly as it was played.
struct PlayerCommands {
  /// Stick deflection: x to the right, y forward (world +z), each in [-1, 1]; zero at rest.
  glm::vec2 stick{0.0f};
  bool play = false;       ///< Start the match from the menu.
  bool pause = false;      ///< Stop game time (the pause panel opens).
  bool resume = false;     ///< Let game time run again.
  bool giveUp = false;     ///< End the match as lost, given up.
  bool unlock = false;     ///< Buy one random locked card (the player has already confirmed).
  int chooseCard = -1;     ///< Choose this card; -1 when no card is chosen this frame.
  std::optional<std::string> name;  ///< A new player name, as typed.
  bool nextMatch = false;  ///< Load the next match from the outcome screen.

  bool operator==(const PlayerCommands&) const = default;
};

}  // namespace game

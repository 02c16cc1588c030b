#pragma once

#include <glm/glm.hpp>

namespace game {

/// The hero's controls as plain data, written each frame by whatever steers it (the on-screen
/// joystick through the HUD, the keys or a gamepad through the window layer's joystick, the
/// headless autopilot through that same joystick) and read by the hero's movement.
struct HeroInput {
  /// Stick deflection: x to the right, y forward (world +z), each in [-1, 1]; zero at rest.
  glm::vec2 stick{0.0f};
};

}  // namespace game

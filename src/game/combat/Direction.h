#pragma once

#include <glm/glm.hpp>

namespace game {

/// `v` normalised, or the zero vector when its length is 1e-5 or less. Every push, flight and
/// impulse direction in the game uses this rule.
inline glm::vec3 UnitDirection(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3(0.0f);
}

}  // namespace game

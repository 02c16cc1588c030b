#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/arena/ArenaData.h"
#include "game/sim/WaterGrid.h"

namespace game {

class Character;

/// Steers the hero in headless runs through the same on-screen joystick a player uses:
/// towards weaker characters, mobs it can take and props, away from stronger characters,
/// and never into the water or off the ground.
class HeroAutopilot : public engine::Component {
 public:
  /// Learns where the water and the ground's edge are.
  void Configure(const ArenaData& arena);
  void Update() override;

  /// True when `p` lies in water or off the ground (with `margin` metres of safety).
  [[nodiscard]] bool IsUnsafe(glm::vec3 p, float margin) const;

 private:
  glm::vec3 ChooseDirection(Character& hero);
  /// Direction along the navigation mesh towards `goal`, around obstacles (straight if no path).
  glm::vec3 PathTowards(const glm::vec3& from, const glm::vec3& goal);
  glm::vec3 AvoidHazards(const glm::vec3& position, glm::vec3 dir) const;

  static constexpr float kMaxMargin = 1.0f;  // the widest margin it asks about
  WaterGrid _water;
  glm::vec2 _groundHalf{30.0f, 30.0f};
  float _wanderAngle = 0.0f;
  float _retargetTimer = 0.0f;
  float _replanTimer = 0.0f;
  glm::vec3 _plannedGoal{0.0f};
  glm::vec3 _nextCorner{0.0f};
  bool _hasCorner = false;
};

}  // namespace game

#pragma once

#include "engine/core/Component.h"

namespace game {

/// The burst a projectile leaves behind. The projectile activates it where it ends; from that
/// moment it plays its effect and removes its own object `lifetime` seconds of game time later.
class ProjectileExplosion : public engine::Component {
 public:
  /// Seconds of game time from the burst to the removal.
  float lifetime = 1.0f;

  void Awake() override;
};

}  // namespace game

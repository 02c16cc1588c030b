#pragma once

#include "engine/core/Scene.h"
#include "game/arena/ArenaData.h"

namespace game {

/// Builds breakable props: a root carrying the prop's rules and look choice, its piece as the
/// first child (every look of its kind, all hidden until the chosen one is shown, and the
/// collider swords hit on "Damageable"), and the hit, break and respawn effects.
class PropFactory {
 public:
  /// A prop of `authored`'s kind, look, health and reward, standing on the origin.
  static engine::Template PropTemplate(const PropSpec& authored);
};

}  // namespace game

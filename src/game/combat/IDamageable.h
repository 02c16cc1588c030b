#pragma once

#include "engine/core/Event.h"

namespace game {

class Character;

/// Anything a sword can hit: characters, mobs and props.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  /// Applies a hit of `amount` dealt by `character` (the sword's owner).
  virtual void TakeDamage(int amount, Character* character) = 0;
  /// Raised by the implementer after a hit has been applied.
  virtual engine::Event<>& OnTakeDamage() = 0;
};

}  // namespace game

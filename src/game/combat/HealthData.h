#pragma once

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class TweenManager;
}

namespace game {

/// Current and maximum health. Owners subtract damage from CurrentHealth directly (it may go
/// below zero); Heal raises it smoothly through a short tween.
class HealthData {
 public:
  HealthData() = default;
  explicit HealthData(int maxHealth) : CurrentHealth(maxHealth), MaxHealth(maxHealth) {}

  int CurrentHealth = 0;
  int MaxHealth = 0;

  /// Ties the record to its owner's scene: heal tweens run on `tweens` and stop when the
  /// owner (whose life token this is) is destroyed.
  void Bind(engine::TweenManager& tweens, const engine::LifeToken& owner) {
    _tweens = &tweens;
    _owner = owner;
  }
  /// Heals by `amount` rounded half to even, never past MaxHealth, over 0.05 s of game time.
  /// A heal still running is stopped where it is first. Without Bind the heal is immediate.
  void Heal(float amount);
  [[nodiscard]] bool IsHealing() const;
  /// Stops a running heal where it is (respawns and deaths).
  void StopHealing();

 private:
  engine::TweenHandle healthTween;
  engine::TweenManager* _tweens = nullptr;
  engine::WeakLifeToken _owner;
};

}  // namespace game

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace game {

class Character;
class Mob;

/// A mob's homing shot. Each frame it covers the fraction frame time × `speed` (at most all) of
/// its remaining distance to the target, so it follows wherever the target goes, never
/// overshoots and collides with nothing else. Within 0.8 units it hits; if the target's object
/// is gone it bursts where it is, without damage. It has no lifetime limit.
class Projectile : public engine::Component {
 public:
  /// Homing rate per second (authored with the template).
  float speed = 7.0f;
  /// The burst shown where the projectile ends; a child of the projectile, authored inactive.
  engine::Ref<engine::GameObject> explosionVfx;

  /// Arms the projectile: `mob` shoots (and is named as the source of the damage) at `target`
  /// with the mob's damage.
  void Init(Mob& mob, Character& target);
  /// Ends the flight: the burst stays behind, the target takes the damage when `damage` (and
  /// the match is still running).
  void DestroyProjectile(bool damage);

  void Update() override;

  [[nodiscard]] Character* target() const { return _target.Get(); }
  [[nodiscard]] int damage() const { return _damage; }

 private:
  int _damage = 0;
  engine::Ref<Mob> _mob;
  engine::Ref<Character> _target;
  bool _ended = false;
};

}  // namespace game

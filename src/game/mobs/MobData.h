#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/mobs/Mob.h"

namespace engine {
class Transform;
}

namespace game {

/// A mob's stats, authored with the scene. On creation it hands itself to its mob; the mob
/// reads it first at match start. Its AttackEvent is raised by the "Hit" event of the mob's
/// "Attack" animation, at the moment the blow lands.
class MobData : public engine::Component {
 public:
  /// The mob these stats belong to (authored).
  engine::Ref<Mob> mob;
  int level = 1;
  /// Maximum and starting health.
  int health = 50;
  /// Damage of one attack; also the mob's Damage.
  int damage = 5;
  /// Navigation speed in units per second; 0 or less also makes the mob immune to knockback.
  float speed = 3.0f;
  /// Experience paid to the character that kills the mob.
  int xpReward = 50;
  /// Radius of the patrol area around the spawn point; 0 or less: the mob stands still.
  float patrolRange = 10.0f;
  /// How close (at most, metres) a character must come to be noticed.
  float detectionRange = 5.0f;
  /// Leash length: how far a target may be from where the chase began, and how far candidates
  /// may be from the mob.
  float returnRange = 10.0f;
  /// How close (at most) the target must be for the mob to attack.
  float attackRange = 2.0f;
  Mob::AttackType AttackType = Mob::AttackType::Melee;
  /// What a ranged attack launches (a template with a Projectile on its root).
  engine::Template projectilePrefab;
  /// Where projectiles start.
  engine::Ref<engine::Transform> projectileSpawnTransform;

  /// Hands the stats to `mob`.
  void Awake() override;
  /// One attack landing: a blow on the target, or a projectile launched at it; nothing
  /// without a target or outside Gameplay. There is no range test here: a blow lands even on a
  /// target that has just stepped out of reach.
  void AttackEvent();
};

}  // namespace game

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/combat/CharacterLevelData.h"
#include "game/combat/HealthData.h"
#include "game/combat/ICharacter.h"
#include "game/combat/IDamageable.h"

namespace game {

class MobData;

/// A monster that guards an area of the arena.
class Mob : public engine::Component, public ICharacter, public IDamageable {
 public:
  enum class State { Idle = 0, Chasing = 1, Attacking = 2, Returning = 3 };
  enum class AttackType { Melee = 0, Projectile = 1 };

  engine::Transform& CharacterTransform() override { return transform(); }
  HealthData& GetHealthData() override { return _healthData; }
  CharacterLevelData& LevelData() override { return _levelData; }
  int Damage() const override { return _damage; }
  bool IsDead() const override { return _isDead; }
  const engine::LifeToken& FighterToken() const override { return lifeToken(); }
  void TakeDamage(int amount, Character* character) override;
  engine::Event<>& OnTakeDamage() override { return _onTakeDamage; }

  /// The event log's name for this mob's blows: "melee" or "projectile".
  [[nodiscard]] const char* AttackSourceName() const { return _attackType == AttackType::Melee ? "melee" : "projectile"; }

 protected:
  HealthData _healthData{1};
  CharacterLevelData _levelData{1, 0};
  int _damage = 0;
  bool _isDead = false;
  AttackType _attackType = AttackType::Melee;
  engine::Event<> _onTakeDamage;
};

}  // namespace game

#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/EventLog.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/combat/CharacterLevelData.h"
#include "game/combat/HealthData.h"
#include "game/combat/ICharacter.h"
#include "game/combat/IDamageable.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class NavMeshAgent;
class ParticleEffect;
}  // namespace engine

namespace game {

class Character;
class MobData;
class GameManager;

/// A monster that guards an area of the arena. It stands at its spawn point (or wanders within
/// its patrol radius), notices a character that comes close, chases it, attacks it in reach,
/// gives up once the character has led it too far from where the chase began and walks home
/// healing. A sword hit flashes it and pushes it back; a lethal one pays the killer, and the
/// mob comes back at its spawn point with full health after its respawn wait (15 s of game
/// time unless the arena sets `respawnSeconds`). It acts only while the match is in Gameplay.
class Mob : public engine::Component, public ICharacter, public IDamageable {
 public:
  enum class State { Idle = 0, Chasing = 1, Attacking = 2, Returning = 3 };
  enum class AttackType { Melee = 0, Projectile = 1 };

  // Authored and run-time fields.
  /// Index of the visual variant shown (child of the first child); a MobGroup draws it.
  int visualId = 0;
  State currentState = State::Idle;
  /// Health restored per healing tick (every 0.1 s) while returning home.
  float healRate = 15.0f;
  /// The body swords touch; off while the mob is dead.
  engine::Ref<engine::Collider> col;
  /// Marker of the guarded area: shown from match start, hidden 1.5 s after death.
  engine::Ref<engine::GameObject> areaSprite;
  engine::Ref<engine::ParticleEffect> respawnVfx;

  // ICharacter / IDamageable.
  engine::Transform& CharacterTransform() override { return transform(); }
  HealthData& GetHealthData() override { return _healthData; }
  CharacterLevelData& LevelData() override { return _levelData; }
  /// The damage of one attack (MobData.damage; 0 without stats).
  int Damage() const override;
  bool IsDead() const override { return _isDead; }
  const engine::LifeToken& FighterToken() const override { return lifeToken(); }
  /// A sword hit by `character`; ignored while dead.
  void TakeDamage(int amount, Character* character) override;
  engine::Event<>& OnTakeDamage() override { return _onTakeDamage; }

  /// The stats component; set by MobData when it is created.
  [[nodiscard]] MobData* GetMobData() const { return _mobData.Get(); }
  void SetMobData(MobData* data);
  /// The character being chased or attacked, or nullptr.
  [[nodiscard]] Character* CurrentTarget() const { return _currentTarget.Get(); }
  /// Stores the overhead bar; called by the bar when it binds.
  /// The overhead bar hands its object in; the mob shows and hides it.
  void SetMobUi(engine::GameObject* bar);

  // Set-up.
  /// The match-start step: visual, health and level records, bar, marker, agent.
  void OnGameStarted();
  /// Shows variant `visualId` and picks up its animator.
  void EnableVisual();
  /// Picks up the shown model's renderer and its current overrides for the flash.
  void InitPropertyBlocks();

  // The state machine (one step per frame).
  /// Picks a target (ClosestTargetInRange) unless returning or held by the current one; none
  /// found sends a busy mob home.
  void FindTarget();
  /// The closest living, active character within both returnRange and detectionRange of the
  /// mob (the first in GameManager.characters on a tie), or nullptr (also without MobData).
  [[nodiscard]] Character* ClosestTargetInRange();
  /// The target within returnRange of the chase's start point (`useAttackPosition`) or of the mob.
  [[nodiscard]] bool IsTargetInReturnRange(bool useAttackPosition) const;
  void PatrolState();
  /// A random mesh point within patrolRange of the spawn point, or the mob's own position.
  glm::vec3 GetRandomPatrolPosition();
  void ChasingState();
  void AttackingState();
  void ReturningState();
  void PlayIdleAnimation();
  void PlayMoveAnimation();

  // Combat, death and respawn.
  /// Knockback along `dir`: speed 5 when `isHitter`, else 10 / level; none while one runs or
  /// when the mob cannot walk (speed 0 or less).
  void ForceToDirection(glm::vec3 dir, bool isHitter);
  /// The push itself: slides the agent along `dir`, slowing linearly to rest in about 0.125 s.
  engine::Routine ApplyNavMeshImpulse(glm::vec3 dir, float speed);
  void Death();
  /// Waits `_respawnCooldown` seconds of game time, then respawns.
  engine::Routine RespawnCooldownRoutine();
  void Respawn();
  /// The hit flash: black to grey and back in 0.4 s, never restarted while it runs.
  void AnimateEmission();
  void UpdateEmissionColor(const glm::vec4& color);

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // Read-only views for tests, bars and the event log.
  [[nodiscard]] bool isForcedDirection() const { return _isForcedDirection; }
  [[nodiscard]] bool isHealing() const { return _isHealing; }
  [[nodiscard]] bool hasPatrolTarget() const { return _hasPatrolTarget; }
  [[nodiscard]] glm::vec3 patrolTarget() const { return _patrolTarget; }
  [[nodiscard]] glm::vec3 spawnPosition() const { return _spawnPosition; }
  [[nodiscard]] glm::vec3 spawnRotation() const { return _spawnRotation; }
  [[nodiscard]] glm::vec3 attackPosition() const { return _attackPosition; }
  [[nodiscard]] float respawnCooldown() const { return _respawnCooldown; }
  /// The authored respawn wait, in seconds of game time.
  void SetRespawnCooldown(float seconds) { _respawnCooldown = seconds; }
  [[nodiscard]] engine::NavMeshAgent* agent() const { return _agent.Get(); }
  [[nodiscard]] engine::Animator* animator() const { return _animator.Get(); }
  [[nodiscard]] engine::MeshRenderer* bodyRenderer() const { return _renderer.Get(); }
  /// The overhead bar's object, once the match started.
  [[nodiscard]] engine::GameObject* mobUi() const { return _mobUi.Get(); }
  /// The match this mob registered with at creation.
  [[nodiscard]] GameManager* match() const { return _match.Get(); }
  /// The event log's name for this mob's blows: "melee" or "projectile".
  [[nodiscard]] const char* AttackSourceName() const;
  /// The event log's name of a state: "idle", "chasing", "attacking", "returning".
  static const char* StateName(State state);

 private:
  /// Changes `currentState`, writing a mob_state event when it really changes.
  void SetState(State state, const Character* target = nullptr);
  void SetDestination(const glm::vec3& destination);
  /// The agent never turns its object; a walking mob faces where it goes.
  void FaceMovement();
  [[nodiscard]] engine::EventLog::Fields SelfEntity() const;

  bool _isDead = false;
  bool _isForcedDirection = false;
  engine::Ref<Character> _currentTarget;
  glm::vec3 _patrolTarget{0.0f};
  bool _hasPatrolTarget = false;
  engine::Ref<engine::NavMeshAgent> _agent;
  engine::Ref<engine::Animator> _animator;
  glm::vec3 _spawnPosition{0.0f};
  glm::vec3 _spawnRotation{0.0f};
  glm::vec3 _attackPosition{0.0f};
  // Records made at match start; until then a placeholder that reads as level 1.
  HealthData _healthData{1};
  CharacterLevelData _levelData{1, 0};
  float _healTimer = 0.0f;
  bool _isHealing = false;
  engine::Ref<engine::GameObject> _mobUi;
  engine::Ref<GameManager> _match;
  float _respawnCooldown = 15.0f;
  float _respawnCooldownTimer = 0.0f;
  engine::Ref<MobData> _mobData;
  engine::Ref<engine::MeshRenderer> _renderer;
  engine::MaterialPropertyBlock _propertyBlock;
  engine::Event<> _onTakeDamage;
};

}  // namespace game

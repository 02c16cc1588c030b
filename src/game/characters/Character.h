#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/characters/HeroInput.h"
#include "game/characters/RivalBrain.h"
#include "game/combat/CharacterLevelData.h"
#include "game/combat/HealthData.h"
#include "game/combat/ICharacter.h"
#include "game/combat/IDamageable.h"
#include "game/core/MatchEvents.h"

namespace engine {
class Animator;
class AudioSource;
class Collider;
class NavMeshAgent;
class ParticleEffect;
class Rigidbody;
class SliceableCharacter;
class WaypointIndicator;
}  // namespace engine

namespace game {

class GameManager;
class Mob;
class Sword;

/// Every fighter that is not a mob: the hero (isPlayer) and the AI rivals. It registers with
/// the game manager, shows one of its looks, takes a spawn point, grows with experience,
/// spins, moves (joystick or agent), takes hits, regenerates, is pushed back, dies and is cut,
/// and — for rivals — decides where to walk.
class Character : public engine::Component, public IDamageable, public ICharacter {
 public:
  // Authored and run-time fields.
  std::string characterName;
  int visualId = 0;
  bool isPlayer = false;
  float moveSpeed = 5.0f;
  float startRotationSpeed = 0.0f;
  float endRotationSpeed = 0.0f;
  float maxScale = 2.0f;
  /// Maximum and starting health.
  int maxHealth = 100;
  engine::Ref<engine::ParticleEffect> healVfx;
  engine::Ref<engine::WaypointIndicator> waypointIndicator;
  engine::Ref<engine::AudioSource> hitAudio;
  std::string hitAudioClip = "hit";
  engine::Ref<engine::AudioSource> deathAudio;
  engine::Ref<engine::AudioSource> gruntAudio;
  std::string gruntAudioClip = "grunt";
  engine::Ref<engine::AudioSource> levelUpAudio;
  engine::Ref<engine::AudioSource> spinAudio;
  float currentRotationDirection = 1.0f;
  float currentRotationSpeed = 0.0f;
  /// The overhead bar's object (shown with the match, hidden at death); the bar hands it in.
  engine::Ref<engine::GameObject> _characterUi;
  /// What steers the hero this frame.
  HeroInput input;
  engine::Ref<engine::Animator> animator;
  static int AnimRotationSpeed();
  glm::vec3 moveDirection{0.0f};
  engine::Event<> OnPlayerHit;
  std::vector<engine::Ref<ICharacter>> possibleThreats;
  /// What a rival is doing (chasing, fleeing, hunting a mob, patrolling or nothing).
  RivalState rivalState = RivalState::Idle;
  float patrolDuration = 7.0f;
  float patrolTimer = 0.0f;
  engine::Event<> OnDeath;
  /// The dying body was cut: {lower, upper} pieces, or none when the cut missed (the body stays).
  engine::Event<const std::vector<engine::GameObject*>&> OnSliced;
  /// The shown name changed (or was first chosen): the bar redraws it.
  engine::Event<> OnNameChanged;
  /// Characters this one was paid kill experience for (match statistics).
  int kills = 0;

  // ICharacter / IDamageable.
  engine::Transform& CharacterTransform() override { return transform(); }
  HealthData& GetHealthData() override { return _healthData; }
  CharacterLevelData& LevelData() override { return _levelData; }
  int Damage() const override;
  bool IsDead() const override { return _isDead; }
  const engine::LifeToken& FighterToken() const override { return lifeToken(); }
  void TakeDamage(int amount, Character* character) override;
  engine::Event<>& OnTakeDamage() override { return _onTakeDamage; }
  /// A mob's blow or projectile.
  void TakeDamage(int amount, Mob* mob, bool force);

  [[nodiscard]] Sword* GetSword() const;
  /// Regeneration as authored: it starts `delay` seconds after the last hit and gives back
  /// `rate` health every 0.1 s.
  void SetHealing(float delay, int rate) {
    _healStartTime = delay;
    _healRate = rate;
  }
  [[nodiscard]] float healDelay() const { return _healStartTime; }
  [[nodiscard]] int healRate() const { return _healRate; }
  /// The match this character registered with at creation.
  [[nodiscard]] GameManager* match() const { return _match.Get(); }
  void SetSword(Sword* sword);
  void SetCharacterUi(engine::GameObject* bar);
  void ChangeVisual(int id);
  void Hit();
  void HitAudio();
  void ForceToDirection(glm::vec3 dir, bool isHitter);

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Rival decisions.
  /// One physics step of a rival: carry on with the chase or flight, then act on DecideRival.
  void EvaluateSituation();
  [[nodiscard]] bool isPatrolling() const { return rivalState == RivalState::Patrolling; }
  void CheckAndClearTargetIfDead(const std::function<void()>& endAction);
  [[nodiscard]] bool IsThreatNearby() const;
  ICharacter* CanPossibleThreatsOneShot();
  ICharacter* FindClosestThreat();
  /// The closest living mob at most one level above this fighter, at any distance (the first
  /// in GameManager.mobs on a tie), or nullptr.
  Mob* FindClosestValidMob();
  void StartChasing(ICharacter* threat);
  void StopChasing();
  void StartFleeing(ICharacter* threat);
  void StopFleeing();
  void StartPatrolling();
  void StopPatrolling();
  void PatrolRandomly();
  /// A health record is low when MaxHealth * 0.3 > CurrentHealth in single precision.
  static bool IsLow(const HealthData& health);

  // Read-only views for tests, bars and the event log.
  [[nodiscard]] bool isForcedDirection() const { return _isForcedDirection; }
  [[nodiscard]] bool isHealing() const { return _isHealing; }
  [[nodiscard]] ICharacter* currentTarget() const { return _currentTarget.Get(); }
  [[nodiscard]] float currentFleeTime() const { return _currentFleeTime; }
  [[nodiscard]] Character* lastDamageSource() const { return _lastDamageSource.Get(); }
  [[nodiscard]] engine::Rigidbody* rigidbody() const { return _rigidbody.Get(); }
  [[nodiscard]] engine::NavMeshAgent* agent() const { return _agent.Get(); }
  [[nodiscard]] engine::MeshRenderer* bodyRenderer() const { return _renderer.Get(); }
  [[nodiscard]] bool stranded() const { return _stranded; }
  /// What a hit on this character struck, for the floors that react to hits.
  [[nodiscard]] HitVictimKind VictimKind() const { return isPlayer ? HitVictimKind::Hero : HitVictimKind::Rival; }
  /// Kind name for the event log: "hero" or "rival".
  [[nodiscard]] const char* KindName() const { return isPlayer ? "hero" : "rival"; }

 private:
  /// The match this character registered with (set at creation, for its whole life).
  [[nodiscard]] GameManager& Manager() const { return *_match; }
  void EnableVisual();
  void OnGameStarted();
  void RotateCharacter();
  void Movement();
  void Heal();
  void DisableHealing();
  void Death(const char* cause);
  void TrySlice(glm::vec3 enemyPos);
  void ApplyRigidbody(engine::GameObject* obj, glm::vec3 enemyPos);
  void AnimateEmission();
  void UpdateEmissionColor(const glm::vec4& color);
  void ReleaseSword(glm::vec3 fromPosition);
  engine::Routine ApplyCharacterImpulse(glm::vec3 dir, float speed);
  engine::Routine ApplyNavMeshImpulse(glm::vec3 dir, float speed);
  void GrowBody();
  void SetAgentDestination(glm::vec3 destination);

  bool _isDead = false;
  engine::Ref<GameManager> _match;
  engine::Ref<engine::SliceableCharacter> _sliceableCharacter;
  HealthData _healthData;
  CharacterLevelData _levelData{1, 0};
  engine::Ref<engine::Rigidbody> _rigidbody;
  bool _isForcedDirection = false;
  bool _isHealing = false;
  float _healStartTime = 3.0f;
  float _lastDamageTakenTimer = 0.0f;
  float _healTimer = 0.0f;
  int _healRate = 2;
  engine::Ref<Character> _lastDamageSource;
  engine::Ref<engine::MeshRenderer> _renderer;
  engine::MaterialPropertyBlock _propertyBlock;
  engine::Ref<engine::NavMeshAgent> _agent;
  engine::Ref<ICharacter> _currentTarget;
  float _fleeDistance = 10.0f;
  float _currentFleeTime = 0.0f;
  engine::Ref<Sword> _sword;
  engine::Event<> _onTakeDamage;
  bool _stranded = false;
};

}  // namespace game

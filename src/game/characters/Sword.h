#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class BoxCollider;
class Collider;
class SkinnedMeshRenderer;
class TrailEffect;
class TrailRenderer;
class Transform;
class Rigidbody;
}  // namespace engine

namespace game {

class Character;
class GameManager;

/// The one way a character deals damage: a trigger volume riding on the spinning upper body.
/// Damage and look change per level; length and hit volume grow with total experience. It rests
/// in the right hand in the menu and is released as a loose body when its owner dies.
class Sword : public engine::Component {
 public:
  engine::Ref<engine::BoxCollider> currentCollider;
  engine::Ref<engine::BoxCollider> targetCollider;
  engine::Ref<engine::TrailRenderer> trailRenderer;
  engine::Ref<engine::SkinnedMeshRenderer> trailSword;
  engine::Ref<engine::TrailEffect> trailEffect;
  engine::Ref<engine::Transform> swordsParent;
  float startLength = 0.0f;
  float endLength = 100.0f;
  engine::Ref<engine::Transform> swordIdleTarget;
  int _damage = 0;
  int currentVisualIndex = 0;

  /// Binds to the owner's current skeleton: follow point and rest pose in the right hand.
  void Init();
  /// Releases the sword: detached, solid, dynamic, on "Sliced", pushed by forceDir * 6.
  void DisableSword(glm::vec3 forceDir);
  void SetTrailRendererEmitState(bool state);

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  [[nodiscard]] Character* owner() const { return _character.Get(); }
  /// The match the owner plays in, handed over at the first frame (state and damage table).
  [[nodiscard]] GameManager* match() const { return _match.Get(); }
  [[nodiscard]] bool canDamage() const { return _canDamage; }
  [[nodiscard]] float currentLength() const { return _currentLength; }
  [[nodiscard]] engine::Transform* followTransform() const { return _followTransform.Get(); }

 private:
  /// The match runs (a sword without an owner's match never deals damage).
  [[nodiscard]] bool InGameplay() const;
  void SetDamage(int level);
  void SetSwordVisual(int level);
  void SetSwordSize();
  void SetColliderSize(float t);

  engine::Ref<Character> _character;
  engine::Ref<GameManager> _match;
  engine::Ref<engine::Transform> _followTransform;
  float _currentLength = 0.0f;
  float _startY = 0.0f;
  glm::vec3 _startEulerAngles{0.0f};
  bool _canDamage = true;
  float _attackCooldown = 0.0f;
  float _attackCooldownTimer = 0.0f;
  engine::Ref<engine::SkinnedMeshRenderer> _skinnedMeshRenderer;
  glm::vec3 _colliderStartCenter{0.0f};
  glm::vec3 _colliderStartSize{1.0f};
};

}  // namespace game

#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "game/combat/HealthData.h"
#include "game/combat/IDamageable.h"

namespace engine {
class GameObject;
class ParticleEffect;
}  // namespace engine

namespace game {

class Character;
class Sword;

/// A breakable prop. Each sword hit wobbles it, flashes its surfaces, pops a number and lowers
/// its health; at 0 or below its piece (the first child, holding the visual variants and the
/// collider swords touch) is knocked off as a loose body, the breaker earns the prop's reward,
/// and after its respawn wait (5 s of game time unless the arena sets `respawnSeconds`) the
/// piece snaps back and the prop is whole again. Props stay in
/// the arena (and in the game manager's registry) for good.
class SliceableObject : public engine::Component, public IDamageable {
 public:
  /// The prop's health: both values authored per prop.
  HealthData healthData{20};
  /// Played on every hit.
  engine::Ref<engine::ParticleEffect> slashVfx;
  /// Played (with its child effects) when the prop breaks.
  engine::Ref<engine::ParticleEffect> sliceVfx;
  /// Played (with its child effects) when the prop is whole again.
  engine::Ref<engine::ParticleEffect> respawnVfx;
  /// The surfaces that flash on a hit.
  std::vector<engine::Ref<engine::MeshRenderer>> renderers;

  [[nodiscard]] HealthData& GetHealthData() { return healthData; }
  /// Experience given to the character that breaks the prop.
  [[nodiscard]] int XPReward() const { return _xpReward; }
  void SetXPReward(int reward) { _xpReward = reward; }
  /// True from the break until the respawn; hits are ignored meanwhile.
  [[nodiscard]] bool IsSliced() const { return _isSliced; }

  /// A sword hit by `character`; ignored while sliced.
  void TakeDamage(int amount, Character* character) override;
  engine::Event<>& OnTakeDamage() override { return _onTakeDamage; }
  /// Raised when the prop is whole again after a break (its bar shows again, full).
  engine::Event<> OnRespawned;
  /// The overhead bar hands its object in (the prop itself never needs it).
  void SetSliceableUi(engine::GameObject* bar) { _bar = engine::Ref<engine::GameObject>(bar); }
  /// The overhead bar's object.
  [[nodiscard]] engine::GameObject* bar() const { return _bar.Get(); }
  /// Stores the overhead bar; called by the bar when it binds.

  /// Creation: bar, registry, the piece's recorded pose, the flash overrides.
  void Awake() override;
  void Start() override;

  // Read-only views for tests.
  [[nodiscard]] engine::GameObject* piece() const { return _piece.Get(); }
  [[nodiscard]] glm::vec3 pieceLocalPosition() const { return _pieceLocalPosition; }
  [[nodiscard]] glm::vec3 pieceLocalRotation() const { return _pieceLocalRotation; }
  [[nodiscard]] float respawnCooldown() const { return _respawnCooldown; }
  /// The authored respawn wait, in seconds of game time.
  void SetRespawnCooldown(float seconds) { _respawnCooldown = seconds; }
  [[nodiscard]] const std::vector<engine::MaterialPropertyBlock>& propertyBlocks() const { return _propertyBlocks; }

 private:
  void InitializePiece();
  void InitPropertyBlocks();
  void HitAnimation();
  void AnimateEmission();
  void UpdateEmissionColor(std::size_t index, const glm::vec4& color);
  void SliceObject(Sword* sword);
  void Break(Character* character);
  engine::Routine RespawnCooldownRoutine();
  void Respawn();

  int _xpReward = 20;
  float _respawnCooldown = 5.0f;
  float _respawnCooldownTimer = 0.0f;
  engine::Ref<engine::GameObject> _piece;
  glm::vec3 _pieceLocalPosition{0.0f};
  glm::vec3 _pieceLocalRotation{0.0f};
  bool _isSliced = false;
  std::vector<engine::MaterialPropertyBlock> _propertyBlocks;
  engine::Event<> _onTakeDamage;
  engine::Ref<engine::GameObject> _bar;
  engine::TweenHandle _wobble;
  glm::quat _wobbleRest{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game

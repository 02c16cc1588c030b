/*
 * Keeps a sword on its owner, sizes it by experience and turns trigger contacts into damage. Start
 * binds owner and match, remembers the authored pose and hit volume, and subscribes to the owner's
 * level events, which then drive damage, look and length. Update places the sword each frame, on
 * the upper body during gameplay and at the rest pose otherwise, and advances the cooldown that
 * OnTriggerEnter checks. DisableSword ends all this by clearing _canDamage, which no method sets
 * again.
 */
#include "game/characters/Sword.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/Character.h"
#include "game/combat/IDamageable.h"
#include "game/core/GameManager.h"
#include "game/core/SceneErrors.h"

namespace game {

void Sword::Start() {
  _character = engine::Ref<Character>(GetComponentInParent<Character>());
  if (!_character) {
    ReportSceneError(*this, "Sword", "has no Character above it: it never deals damage");
    return;
  }
  _character->SetSword(this);
  _match = engine::Ref<GameManager>(_character->match());
  _currentLength = startLength;
  _startY = transform().localPosition().y;
  _startEulerAngles = transform().eulerAngles();
  Init();
  // Must be captured before SetSwordVisual below resizes the box: growth is computed from these
  // authored values, so a later capture would start from an already grown volume.
  if (currentCollider) {
    _colliderStartCenter = currentCollider->center();
    _colliderStartSize = currentCollider->size();
  }
  CharacterLevelData& level = _character->LevelData();
  level.OnLevelUp.Subscribe([this](int l) { SetDamage(l); }, lifeToken());
  level.OnLevelUp.Subscribe([this](int l) { SetSwordVisual(l); }, lifeToken());
  level.OnXpGained.Subscribe([this] { SetSwordSize(); }, lifeToken());
  // The events report only changes, so the starting level is applied by hand.
  SetDamage(level.Level());
  SetSwordVisual(level.Level());
}

// Can run again when the owner's skeleton changes: it looks up both bones anew and hangs the rest
// pose on the new hand. Without an animator the previous bindings stay.
void Sword::Init() {
  Character* c = _character.Get();
  if (!c) return;  // not bound yet: Start binds and calls this again
  if (!c->animator) {
    ReportSceneError(*this, "Sword", "finds no animated look on its character: it follows nothing");
    return;
  }
  engine::Animator& anim = *c->animator;
  engine::Transform* spine = anim.GetBoneTransform(engine::HumanBone::Spine);
  // Follows the spine's second child; without a spine bone the reference is empty and Update
  // leaves the sword where it is during gameplay.
  _followTransform = engine::Ref<engine::Transform>(spine ? spine->GetChild(1) : nullptr);
  engine::Log::Info("Sword follows " + (_followTransform ? _followTransform->gameObject().name() : std::string("nothing")),
                    _followTransform ? &_followTransform->gameObject() : nullptr);
  engine::Transform* hand = anim.GetBoneTransform(engine::HumanBone::RightHand);
  if (swordIdleTarget && hand) {
    swordIdleTarget->SetParent(hand, true);
    swordIdleTarget->SetLocalPosition({0.033f, 0.067f, 0.054f});
    swordIdleTarget->SetLocalEulerAngles({-20.885f, -13.611f, 77.787f});
  }
}

void Sword::Update() {
  if (engine::Transform* parent = transform().parent()) {
    // The trail grows with the parent by the same amount: parent scale 2 gives 2.5, scale 3 gives
    // 3.5.
    if (trailEffect) trailEffect->scale = glm::vec3(2.5f) + (parent->localScale() - glm::vec3(2.0f));
  }
  // A released sword is moved by physics; following on would overwrite its motion.
  if (!_canDamage) return;
  if (InGameplay()) {
    if (engine::Transform* follow = _followTransform.Get()) {
      const glm::vec3 p = follow->position();
      transform().SetPosition({p.x, _startY, p.z});
      transform().SetEulerAngles({_startEulerAngles.x, follow->eulerAngles().y, _startEulerAngles.z});
      glm::vec3 local = transform().localPosition();
      // _startY is a height in the parent's space, so after the world move has set x and z the
      // local height is put back.
      transform().SetLocalPosition({local.x, _startY, local.z});
    }
  } else if (engine::Transform* rest = swordIdleTarget.Get()) {
    transform().SetPosition(rest->position());
    transform().SetEulerAngles(rest->eulerAngles());
  }
  _attackCooldownTimer += time().deltaTime();
}

bool Sword::InGameplay() const {
  const GameManager* match = _match.Get();
  return match && match->currentGameState == GameManager::GameState::Gameplay;
}

void Sword::SetDamage(int level) {
  const GameManager* match = _match.Get();
  if (!match || match->Damages.empty()) return;
  const auto& damages = match->Damages;
  // Level 1 reads entry 0, and levels past the table use its last entry: with 5 entries, level 9
  // reads entry 4.
  const int index = std::clamp(level - 1, 0, static_cast<int>(damages.size()) - 1);
  _damage = damages[static_cast<std::size_t>(index)];
}

void Sword::SetSwordVisual(int level) {
  engine::Transform* parent = swordsParent.Get();
  // Without a child for this level the present look stays, and the size is not refreshed either.
  if (!parent || parent->childCount() < level || level < 1) return;
  // Hidden before the new one is shown: at level 1 both are child 0, and the reverse order would
  // leave it inactive.
  if (engine::Transform* old = parent->GetChild(currentVisualIndex)) old->gameObject().SetActive(false);
  currentVisualIndex = level - 1;
  engine::GameObject& shown = parent->GetChild(currentVisualIndex)->gameObject();
  shown.SetActive(true);
  _skinnedMeshRenderer = engine::Ref<engine::SkinnedMeshRenderer>(shown.GetComponentInChildren<engine::SkinnedMeshRenderer>());
  SetSwordSize();
}

void Sword::SetSwordSize() {
  Character* c = _character.Get();
  if (!c) return;
  // Progress can pass 1, and the clamp stops length and hit volume at full size. With lengths 0
  // and 100, progress 0.25 gives 25.
  const float t = std::clamp(c->LevelData().XpProgressToLastLevel(), 0.0f, 1.0f);
  _currentLength = startLength + (endLength - startLength) * t;
  if (_skinnedMeshRenderer) _skinnedMeshRenderer->SetBlendShapeWeight(0, _currentLength);
  if (trailSword) trailSword->SetBlendShapeWeight(0, _currentLength);
  SetColliderSize(t);
}

void Sword::SetColliderSize(float t) {
  if (!currentCollider || !targetCollider) {
    ReportSceneError(*this, "Sword", "is missing its hit volume or its full-grown shape: its reach stays as authored");
    return;
  }
  // Blends from the authored box at t = 0 to the target's box at t = 1. Starting from the stored
  // values keeps repeated calls from adding up.
  currentCollider->SetCenter(_colliderStartCenter + (targetCollider->center() - _colliderStartCenter) * t);
  currentCollider->SetSize(_colliderStartSize + (targetCollider->size() - _colliderStartSize) * t);
}

void Sword::OnTriggerEnter(engine::Collider& other) {
  if (!InGameplay()) return;
  if (!_canDamage || _attackCooldownTimer < _attackCooldown) return;
  Character* c = _character.Get();
  if (!c || &other.gameObject() == &c->gameObject()) return;
  // A drowned owner keeps its sword in hand (only a cut releases it), but the dead strike nobody.
  if (c->IsDead()) return;
  if (other.gameObject().layer() != engine::Layers::NameToLayer("Damageable")) return;
  // Looked up through the parents, because the touched collider may sit on a child of the thing
  // that takes damage.
  IDamageable* target = other.gameObject().GetComponentInParent<IDamageable>();
  if (!target) return;
  // Reached only with a damageable target, so brushing against anything else does not restart the
  // cooldown.
  _attackCooldownTimer = 0.0f;
  target->TakeDamage(_damage, c);
}

void Sword::DisableSword(glm::vec3 forceDir) {
  // Cleared first: it stops both the damage and the following in Update.
  _canDamage = false;
  transform().SetParent(nullptr, true);
  SetTrailRendererEmitState(false);
  gameObject().SetLayer(engine::Layers::NameToLayer("Sliced"));
  if (currentCollider) currentCollider->SetTrigger(false);
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    // A kinematic body ignores forces, so this must come before the impulse.
    body->SetKinematic(false);
    body->AddForce(forceDir * 6.0f, engine::ForceMode::Impulse);
  }
}

void Sword::SetTrailRendererEmitState(bool state) {
  if (trailRenderer) trailRenderer->emitting = state;
}

}  // namespace game

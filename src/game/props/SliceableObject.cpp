/*
 * Takes a breakable prop through its cycle: whole, struck until its health runs out, split, then
 * restored after a wait. TakeDamage plays the reaction and applies the damage; on the breaking hit
 * it calls SliceObject, which detaches the first child and starts the respawn wait, then Break,
 * which records the loss and pays the character. `_isSliced` spans the time from SliceObject to
 * Respawn, and hits in between are ignored. Respawn relies on the piece's local pose captured
 * during Awake, so that capture has to come before the first break.
 */
#include "game/props/SliceableObject.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/characters/Sword.h"
#include "game/combat/Direction.h"
#include "game/core/GameEvents.h"
#include "game/combat/Hit.h"
#include "game/combat/RespawnCooldown.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/core/SceneErrors.h"

namespace game {

// The instance ID tells apart props that share a name; "prop" is the kind written to the log.
engine::EventLog::Fields GameEvents::Entity(const SliceableObject& prop) {
  return Entity(prop.gameObject().GetInstanceID(), "prop", prop.gameObject().name());
}

// --- Creation ------------------------------------------------------------------------------

void SliceableObject::Awake() {
  GameManager& gm = GameManager::In(scene());
  gm.events().OnPropCreated.Invoke(*this);  // the HUD hangs the bar on now; it reads the authored health at once
  gm.sliceableObjects.emplace_back(this);
  InitializePiece();
  InitPropertyBlocks();
}

void SliceableObject::Start() {
  scene().events().Emit("spawned", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                            {"pos", GameEvents::Vec(transform().position())},
                                                            {"level", nullptr}});
}

void SliceableObject::InitializePiece() {
  engine::Transform* first = transform().GetChild(0);
  _piece = engine::Ref<engine::GameObject>(first ? &first->gameObject() : nullptr);
  // A prop without a child is reported but keeps working: it still takes hits, breaks and
  // respawns, just with nothing flying off.
  if (!first) {
    ReportSceneError(*this, "SliceableObject", "has no piece to knock off (no first child)");
    return;
  }
  _pieceLocalPosition = first->localPosition();
  _pieceLocalRotation = first->localEulerAngles();
}

void SliceableObject::InitPropertyBlocks() {
  // One block per renderer, under the same index. An empty renderer slot keeps a blank block so
  // later indices still match. Reading the current overrides first lets the flash change
  // "_Emission" without dropping the others.
  _propertyBlocks.assign(renderers.size(), engine::MaterialPropertyBlock());
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    if (renderers[i]) renderers[i]->GetPropertyBlock(_propertyBlocks[i]);
  }
}

// --- Hits ----------------------------------------------------------------------------------

void SliceableObject::TakeDamage(int amount, Character* character) {
  // Ignoring hits while broken keeps one break from paying twice or starting a second respawn
  // wait.
  if (_isSliced) return;
  if (character && character->isPlayer) character->OnPlayerHit.Invoke();
  HitAnimation();
  const bool byHero = character && character->isPlayer;
  const bool logged = scene().events().wanted();  // names are built only for a log that keeps them
  const int health = ApplyHit(
      scene(), HitVictim{healthData, transform(), logged ? GameEvents::Entity(*this) : nullptr, HitVictimKind::Prop, _onTakeDamage},
      HitSource{logged && character ? GameEvents::Entity(*character) : engine::EventLog::Fields(nullptr), "sword", byHero}, amount);
  if (health > 0) return;
  if (sliceVfx) sliceVfx->Play(true);
  // Slicing comes before paying, so `_isSliced` is already set when Break raises its events. Both
  // calls accept a missing character.
  SliceObject(character ? character->GetSword() : nullptr);
  Break(character);
}

void SliceableObject::HitAnimation() {
  if (slashVfx) slashVfx->Play();
  // Rewind a wobble still running, so wobbles never add up and the rest pose never drifts.
  if (_wobble.IsActive()) {
    _wobble.Kill(false);
    transform().SetLocalRotation(_wobbleRest);
  }
  // Read after the rewind, so this is the true rest pose. For a second hit 0.2 s into the 0.4 s
  // wobble, the tilt is undone first and the same rest rotation is stored again.
  _wobbleRest = transform().localRotation();
  engine::Ref<engine::Transform> self(&transform());
  _wobble = scene()
                .tweens()
                .PunchRotation([self] { return self ? self->localEulerAngles() : glm::vec3(0.0f); },
                               [self](const glm::vec3& e) {
                                 if (self) self->SetLocalEulerAngles(e);
                               },
                               glm::vec3(10.0f, 0.0f, 10.0f), 0.4f, 10, 1.0f)
                .SetEase(engine::Ease::InOutQuad)
                .SetLink(lifeToken());
  AnimateEmission();
}

void SliceableObject::AnimateEmission() {
  // No id: a second hit during a flash starts new tweens beside the running ones.
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    // Each tween owns its colour on the heap, because its getter and setter run long after this
    // loop has ended. Two yoyo loops of 0.2 s take it from black to 0.8 grey and back in 0.4 s.
    auto color = std::make_shared<glm::vec4>(0.0f, 0.0f, 0.0f, 1.0f);
    scene()
        .tweens()
        .To([color] { return *color; },
            [this, color, i](const glm::vec4& c) {
              *color = c;
              UpdateEmissionColor(i, c);
            },
            glm::vec4(0.8f, 0.8f, 0.8f, 0.8f), 0.2f)
        .SetEase(engine::Ease::InOutQuad)
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetLink(lifeToken());
  }
}

void SliceableObject::UpdateEmissionColor(std::size_t index, const glm::vec4& color) {
  // Blocks are sized once in Awake, while the flash loops over the current `renderers`; an index
  // beyond the blocks is skipped.
  if (index >= _propertyBlocks.size()) return;
  _propertyBlocks[index].SetColor("_Emission", color);
  if (engine::MeshRenderer* r = renderers[index].Get()) r->SetPropertyBlock(_propertyBlocks[index]);
}

// --- Breaking ------------------------------------------------------------------------------

void SliceableObject::SliceObject(Sword* sword) {
  _isSliced = true;
  engine::Transform* first = transform().GetChild(0);
  // Looked up again at each break, so whichever child is first now is the one detached and later
  // restored by Respawn.
  _piece = engine::Ref<engine::GameObject>(first ? &first->gameObject() : nullptr);
  if (engine::GameObject* piece = _piece.Get()) {
    piece->transform().SetParent(nullptr, true);
    piece->SetLayer(engine::Layers::NameToLayer("Sliced"));
    auto& body = piece->AddComponent<engine::Rigidbody>();
    // The push runs from the sword towards the piece. Without a sword both points coincide and the
    // difference is zero.
    const glm::vec3 from = sword ? sword->transform().position() : piece->transform().position();
    body.AddForce(UnitDirection(piece->transform().position() - from) * 10.0f, engine::ForceMode::Impulse);
    // After 2 s of real time the piece lies where it fell, without a body.
    engine::Ref<engine::Rigidbody> bodyRef(&body);
    // The body is held by reference because Respawn may have removed it already; the timer then
    // does nothing.
    scene().InvokeRealtime(
        2.0f,
        [bodyRef] {
          if (engine::Rigidbody* b = bodyRef.Get()) b->scene().Destroy(*b);
        },
        piece->lifeToken());
  }
  // Outside the piece block, so a prop with no piece also comes back.
  StartCoroutine(RespawnCooldownRoutine());
}

void SliceableObject::Break(Character* character) {
  // The break is recorded before the experience is granted, and with a reward of 0 when no
  // character caused it.
  GameEvents::RecordPropBroken(scene(), GameEvents::Entity(*this),
                               character ? GameEvents::Entity(*character) : engine::EventLog::Fields(nullptr),
                               character ? _xpReward : 0, this, character);
  if (!character) return;  // nobody to pay, nothing to log
  GameEvents::GrantExperience(*character, _xpReward);
  engine::Log::Info(fmt::format("Objeyi kıran {0} {1} XP kazandı!", character->gameObject().name(), _xpReward));
}

engine::Routine SliceableObject::RespawnCooldownRoutine() {
  return RespawnAfterCooldown(time(), _respawnCooldownTimer, _respawnCooldown, [this] { Respawn(); });
}

void SliceableObject::Respawn() {
  if (respawnVfx) respawnVfx->Play(true);
  if (engine::GameObject* piece = _piece.Get()) {
    // Only a time scale above 1 can bring the respawn before the body's removal: drop it now.
    if (auto* body = piece->GetComponent<engine::Rigidbody>()) {
      // Disabled before removal so the body cannot move the piece while its pose is being
      // restored.
      body->SetEnabled(false);
      scene().Destroy(*body);
    }
    // Parent first, pose second: the stored position and angles are relative to the prop. Index 0
    // matters because SliceObject detaches child 0 at the next break.
    piece->transform().SetParent(&transform(), true);
    piece->transform().SetSiblingIndex(0);  // the piece is the first child again
    piece->transform().SetLocalPosition(_pieceLocalPosition);
    piece->transform().SetLocalEulerAngles(_pieceLocalRotation);
    piece->SetLayer(engine::Layers::NameToLayer("Damageable"));
  }
  // Health is refilled before OnRespawned is raised, so listeners read the full value.
  healthData.CurrentHealth = healthData.MaxHealth;
  _isSliced = false;
  // The bar hid itself after the breaking hit. A respawned prop is whole and can be hit again,
  // so its bar shows again, full.
  OnRespawned.Invoke();
  scene().events().Emit("prop_respawned", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)}});
  // Same fields as the event in Start, so a log reader can treat first appearance and return
  // alike.
  scene().events().Emit("spawned", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                            {"pos", GameEvents::Vec(transform().position())},
                                                            {"level", nullptr}});
}

}  // namespace game

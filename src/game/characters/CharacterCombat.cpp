// Damage, regeneration, death, slicing and knockback of a character.
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/AudioSource.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/slicing/SliceableCharacter.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/characters/Sword.h"
#include "game/combat/Direction.h"
#include "game/combat/Hit.h"
#include "game/combat/HitFlash.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/SceneErrors.h"
#include "game/mobs/Mob.h"

namespace game {

// --- Hits ----------------------------------------------------------------------------------

void Character::TakeDamage(int amount, Character* character) {
  // Hits on a dead body and hits without an attacker are dropped here, before any health, sound or
  // push changes.
  if (_isDead || !character) return;
  Character& attacker = *character;
  // Remembered beyond this hit: Death reads it to name and pay the killer. The mob overload leaves
  // it alone, so a rival struck by the hero and then finished by a mob still counts as the hero's
  // kill.
  _lastDamageSource = engine::Ref<Character>(&attacker);
  if (attacker.isPlayer) attacker.OnPlayerHit.Invoke();
  const bool logged = scene().events().wanted();  // names are built only for a log that keeps them
  const int health = ApplyHit(
      scene(), HitVictim{_healthData, transform(), logged ? GameEvents::Entity(*this) : nullptr, VictimKind(), _onTakeDamage},
      HitSource{logged ? GameEvents::Entity(attacker) : nullptr, "sword", attacker.isPlayer}, amount);
  AnimateEmission();
  attacker.HitAudio();
  if (gruntAudio) gruntAudio->PlayOneShot(gruntAudioClip);
  const glm::vec3 attackerPos = attacker.transform().position();
  // ApplyHit returns the health left, which may be negative, so zero or less is lethal. A lethal
  // hit cuts the body, frees the sword and dies; knockback is for survivors.
  if (health <= 0) {
    TrySlice(attackerPos);
    if (attacker.isPlayer) Manager().SlowMotion();
    ReleaseSword(attackerPos);
    Death("sword");
  } else {
    const glm::vec3 ownPos = transform().position();
    // The two fighters are pushed apart along the line between them. With the attacker at x = 3
    // and this one at x = 0, the attacker goes towards +x and this one towards -x. If both stand
    // on the same spot the direction is zero and so is the push.
    attacker.ForceToDirection(UnitDirection(attackerPos - ownPos), true);
    ForceToDirection(UnitDirection(ownPos - attackerPos), false);
  }
}

void Character::TakeDamage(int amount, Mob* mob, bool force) {
  if (_isDead || !mob) return;
  const bool logged = scene().events().wanted();
  const int health = ApplyHit(
      scene(), HitVictim{_healthData, transform(), logged ? GameEvents::Entity(*this) : nullptr, VictimKind(), _onTakeDamage},
      HitSource{logged ? GameEvents::Entity(*mob) : nullptr, mob->AttackSourceName(), false}, amount);
  if (gruntAudio) gruntAudio->PlayOneShot(gruntAudioClip);
  const glm::vec3 mobPos = mob->transform().position();
  if (health <= 0) {
    TrySlice(mobPos);
    ReleaseSword(mobPos);
    Death("mob");
  } else if (force) {
    // A mob pushes its victim only when the caller asks for it, and takes no recoil itself.
    ForceToDirection(UnitDirection(transform().position() - mobPos), false);
  }
}

void Character::Hit() {
  if (isPlayer && OnPlayerHit.HasSubscribers()) OnPlayerHit.Invoke();
}

void Character::HitAudio() {
  if (!hitAudio) return;
  hitAudio->pitch = random().Range(1.0f, 1.5f);
  hitAudio->PlayOneShot(hitAudioClip);
}

void Character::ReleaseSword(glm::vec3 fromPosition) {
  // The lift is added after normalising, so a level direction (1, 0, 0) becomes (1, 0.5, 0),
  // slightly longer than one. If both positions coincide, only the lift is left.
  if (Sword* sword = _sword.Get())
    sword->DisableSword(UnitDirection(transform().position() - fromPosition) + glm::vec3(0.0f, 0.5f, 0.0f));
}

// --- Flash ---------------------------------------------------------------------------------

void Character::AnimateEmission() {
  // The callback captures this character by plain pointer, so it must not run once the character
  // is destroyed; the life token is passed along with it for that reason.
  StartHitFlash(scene().tweens(), gameObject(), lifeToken(), [this](const glm::vec4& c) { UpdateEmissionColor(c); });
}

void Character::UpdateEmissionColor(const glm::vec4& color) {
  _propertyBlock.SetColor("_Emission", color);
  if (_renderer) _renderer->SetPropertyBlock(_propertyBlock);
}

// --- Regeneration --------------------------------------------------------------------------

void Character::Heal() {
  const float dt = time().deltaTime();
  // Counts the time since DisableHealing last ran, not the time since healing began.
  _lastDamageTakenTimer += dt;
  if (!_isHealing) {
    // With the default delay of 3 s, healing starts in the first frame where the timer reaches 3
    // and health is not full. That frame falls through, so its own time already counts towards the
    // first tick.
    if (_lastDamageTakenTimer >= _healStartTime && _healthData.CurrentHealth != _healthData.MaxHealth) {
      _isHealing = true;
      _healTimer = 0.0f;
      if (healVfx) healVfx->Play(true);
      scene().events().Emit("regen", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                              {"state", "start"},
                                                              {"health", _healthData.CurrentHealth}});
    } else {
      return;
    }
  }
  _healTimer += dt;
  if (_healTimer >= 0.1f) {
    _healthData.Heal(static_cast<float>(_healRate));
    // Time beyond 0.1 s is dropped, not carried over. With 0.04 s frames a tick comes on every
    // third frame, that is every 0.12 s.
    _healTimer = 0.0f;
    // On a bound record Heal only starts a 0.05 s tween, so this check still sees the old value.
    // Going from 98 to 100 of 100, this tick reads 98 and a later one reads 100 and stops.
    if (_healthData.CurrentHealth == _healthData.MaxHealth) DisableHealing();
  }
}

void Character::DisableHealing() {
  // Reset before the early return, so a call during the wait restarts the delay too: at 2.9 s of 3
  // s, the full 3 s must pass again.
  _lastDamageTakenTimer = 0.0f;
  if (!_isHealing) return;
  _isHealing = false;
  if (healVfx) healVfx->Stop(true);
  scene().events().Emit("regen", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                          {"state", "stop"},
                                                          {"health", _healthData.CurrentHealth}});
}

// --- Death ---------------------------------------------------------------------------------

void Character::Death(const char* cause) {
  // A dead body that drifts into the water must not die, pay or end the match again.
  if (_isDead) return;
  // Set before any event is raised, so handlers already see a dead fighter and a nested hit or
  // death returns at once.
  _isDead = true;
  if (waypointIndicator) waypointIndicator->SetEnabled(false);
  if (_characterUi) _characterUi->SetActive(false);
  GameManager& gm = Manager();
  // Leaves the match's list before the death events and FighterDown, so whoever reads the list
  // there no longer finds this fighter. References to destroyed characters are swept out as well.
  erase_if(gm.characters, [this](const engine::Ref<Character>& c) { return c.Get() == this || !c; });
  // The last character that struck this one, whatever the cause of death; null when there was none
  // or it has since been destroyed.
  Character* killer = _lastDamageSource.Get();
  scene().events().Emit("death", engine::EventLog::Fields{
                                     {"who", GameEvents::Entity(*this)},
                                     {"killer", killer ? GameEvents::Entity(*killer) : engine::EventLog::Fields(nullptr)},
                                     {"cause", cause}});
  OnDeath.Invoke();
  gm.events().OnFighterDied.Invoke(FighterDied{*this, killer, cause});
  if (animator) animator->SetEnabled(false);
  // Paid after OnDeath and OnFighterDied, so their handlers see the killer's count and experience
  // without this kill.
  if (killer) {
    ++killer->kills;
    GameEvents::GrantExperience(*killer, gm.killExp);
  }
  if (deathAudio) deathAudio->Play();
  if (isPlayer) {
    gm.SlowMotion();
    if (_rigidbody) _rigidbody->SetKinematic(true);
    gm.FighterDown(true);
    return;
  }
  // The agent is switched off during a knockback and may be off the mesh, so both are checked
  // before it is told to stop.
  if (_agent && _agent->enabled() && _agent->isOnNavMesh()) _agent->SetStopped(true);
  gm.FighterDown(false);
}

void Character::OnTriggerEnter(engine::Collider& other) {
  // Drowning goes straight to Death: the body is not cut and the sword is not released.
  if (other.gameObject().layer() == engine::Layers::NameToLayer("Water") && !_isDead) Death("water");
}

void Character::TrySlice(glm::vec3 enemyPos) {
  if (!_sliceableCharacter) {
    ReportSceneError(*this, "Character", "has no sliceable body: it dies uncut");
    return;
  }
  // Through the waist: 0.45 of the fighter's own units (its look is about one tall) above its feet
  // (a fixed 0.3 m only clipped the shins of a grown fighter).
  const glm::vec3 root = transform().position();
  const float waist = 0.45f * transform().lossyScale().y;
  // The upward normal makes the cut level. A vertical scale of 1 puts it 0.45 above the root, a
  // scale of 2 puts it at 0.9.
  engine::Plane plane{root + glm::vec3(0.0f, waist, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)};
  // The cut may finish after this character is gone, so the callback holds a checked reference
  // instead of a plain pointer, and the enemy's position by value.
  engine::Ref<Character> self(this);
  _sliceableCharacter->SliceAsync(plane, [self, enemyPos](std::vector<engine::GameObject*> pieces) {
    Character* c = self.Get();
    if (!c) return;
    c->OnSliced.Invoke(pieces);
    if (pieces.size() < 2) return;  // nothing was cut: the body stays whole
    c->ApplyRigidbody(pieces[1], enemyPos);
    if (c->isPlayer) c->Manager().SetDeathCamera(&pieces[1]->transform());
    std::vector<engine::Ref<engine::GameObject>> hide{engine::Ref<engine::GameObject>(pieces[0]),
                                                      engine::Ref<engine::GameObject>(pieces[1])};
    if (Sword* sword = c->GetSword()) hide.emplace_back(&sword->gameObject());
    // Counted in real time, so the slow motion around a death does not stretch the two seconds.
    // The list holds references because a piece or the sword may be destroyed before then.
    c->scene().InvokeRealtime(2.0f, [hide] {
      for (auto& h : hide) {
        if (h) h->SetActive(false);
      }
    });
  });
}

void Character::ApplyRigidbody(engine::GameObject* obj, glm::vec3 enemyPos) {
  if (!obj) return;
  // An animator left on the piece would go on posing it against the physics body added below.
  if (auto* controller = obj->GetComponent<engine::Animator>()) scene().Destroy(*controller);
  obj->SetLayer(engine::Layers::NameToLayer("Sliced"));
  obj->transform().SetParent(nullptr, true);
  auto& body = obj->AddComponent<engine::Rigidbody>();
  auto& capsule = obj->AddComponent<engine::CapsuleCollider>();
  capsule.SetRadius(0.2f);
  capsule.SetCenter(glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 d = UnitDirection(transform().position() - enemyPos);
  // Thrown away from the enemy and upwards: a level direction (1, 0, 0) gives an impulse of (6, 3,
  // 0).
  body.AddForce((d + glm::vec3(0.0f, 0.5f, 0.0f)) * 6.0f, engine::ForceMode::Impulse);
}

// --- Knockback -----------------------------------------------------------------------------

void Character::ForceToDirection(glm::vec3 dir, bool isHitter) {
  if (_isForcedDirection) return;  // a running push is neither restarted nor stacked
  const GameManager& gm = Manager();
  // The striker's recoil is the same at each level, while the victim's push shrinks as it grows: a
  // givinForce of 12 gives 12 at level 1 and 4 at level 3. Levels start at 1, which keeps the
  // divisor above zero.
  const float speed = isHitter ? gm.takenForce : gm.givinForce / static_cast<float>(_levelData.Level());
  if (scene().events().wanted()) {
    scene().events().Emit("knockback", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                                {"speed", speed},
                                                                {"dir", GameEvents::Vec(dir)},
                                                                {"hitter", isHitter}});
  }
  if (isPlayer) {
    StartCoroutine(ApplyCharacterImpulse(dir, speed));
  } else {
    StartCoroutine(ApplyNavMeshImpulse(dir, speed));
  }
}

namespace {
void FadeVelocity(engine::Scene& scene, engine::Rigidbody* body, const engine::LifeToken& link) {
  if (!body) return;
  engine::Ref<engine::Rigidbody> rb(body);
  // Fades from the velocity the body has now, so callers set the push first. OutQuad sheds most of
  // it early: halfway through, a speed of 8 is down to 2. All three axes are driven, the vertical
  // one included.
  scene.tweens()
      .To([rb] { return rb ? rb->velocity() : glm::vec3(0.0f); },
          [rb](glm::vec3 v) {
            if (rb) rb->SetVelocity(v);
          },
          glm::vec3(0.0f), 0.25f)
      .SetEase(engine::Ease::OutQuad)
      .SetLink(link);
}
}  // namespace

engine::Routine Character::ApplyCharacterImpulse(glm::vec3 dir, float speed) {
  _isForcedDirection = true;
  if (_rigidbody) _rigidbody->SetVelocity(UnitDirection(dir) * speed);
  FadeVelocity(scene(), _rigidbody.Get(), lifeToken());
  // As long as the fade in FadeVelocity; change the two together, or the push flag will clear
  // before or after the body comes to rest.
  co_await engine::WaitForSeconds{0.25f};
  _isForcedDirection = false;
}

engine::Routine Character::ApplyNavMeshImpulse(glm::vec3 dir, float speed) {
  _isForcedDirection = true;
  // The agent would move the same body and work against the pushed velocity, so it stays off until
  // the ground has been checked.
  if (_agent) _agent->SetEnabled(false);
  if (_rigidbody) _rigidbody->SetVelocity(dir * speed);
  FadeVelocity(scene(), _rigidbody.Get(), lifeToken());
  co_await engine::WaitForSeconds{0.25f};
  engine::RaycastHit hit;
  const auto mask = engine::Layers::GetMask({"Environment", "Water"});
  // Started slightly above the feet so that the ray does not begin on or inside the floor it has
  // to find.
  const glm::vec3 origin = transform().position() + glm::vec3(0.0f, 0.1f, 0.0f);
  auto& physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics.Raycast(origin, glm::vec3(0.0f, -1.0f, 0.0f), 100.0f, mask, hit)) {
    // The nearest surface of the two layers decides, so a floor lying above water counts as
    // ground.
    if (hit.collider->gameObject().layer() == engine::Layers::NameToLayer("Water")) {
      engine::Log::Info("Standing on water — NavMeshAgent will NOT be enabled.");
      // The agent stays off and the push flag stays set, so ForceToDirection ignores further
      // pushes on a stranded rival.
      _stranded = true;
      scene().events().Emit("stranded", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)}});
    } else {
      engine::Log::Info("Standing on valid non-water surface — enabling NavMeshAgent.");
      if (_agent) _agent->SetEnabled(true);
      _isForcedDirection = false;
    }
  } else {
    engine::Log::Info("Not standing on valid surface — NavMeshAgent remains disabled.");
    // No ground within 100 units below is treated like water.
    _stranded = true;
    scene().events().Emit("stranded", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)}});
  }
}

}  // namespace game

// What happens to a mob when it is struck: damage, flash, knockback, death and respawn.
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/combat/Direction.h"
#include "game/combat/HitFlash.h"
#include "game/combat/RespawnCooldown.h"
#include "game/core/GameEvents.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"
#include "game/combat/Hit.h"

namespace game {

void Mob::TakeDamage(int amount, Character* character) {
  if (_isDead || !character) return;
  Character& attacker = *character;
  if (attacker.isPlayer) attacker.OnPlayerHit.Invoke();
  const bool logged = scene().events().wanted();  // names are built only for a log that keeps them
  const int health = ApplyHit(
      scene(), HitVictim{_healthData, transform(), logged ? SelfEntity() : nullptr, HitVictimKind::Mob, _onTakeDamage},
      HitSource{logged ? GameEvents::Entity(attacker) : nullptr, "sword", attacker.isPlayer}, amount);
  AnimateEmission();
  attacker.HitAudio();
  if (health <= 0) {
    const int reward = _mobData ? _mobData->xpReward : 0;
    GameEvents::RecordMobDied(scene(), logged ? SelfEntity() : nullptr, logged ? GameEvents::Entity(attacker) : nullptr,
                              reward, this, &attacker);
    GameEvents::GrantExperience(attacker, reward);
    Death();
    return;
  }
  ForceToDirection(UnitDirection(transform().position() - attacker.transform().position()), false);
}

// --- Knockback -----------------------------------------------------------------------------

void Mob::ForceToDirection(glm::vec3 dir, bool isHitter) {
  if (_isForcedDirection) return;  // a push in progress is neither replaced nor extended
  const float speed = isHitter ? 5.0f : 10.0f / static_cast<float>(_levelData.Level());
  MobData* data = _mobData.Get();
  if (!data || data->speed <= 0.0f) return;  // a mob that cannot walk cannot be pushed
  if (scene().events().wanted()) {
    scene().events().Emit("knockback", engine::EventLog::Fields{{"who", SelfEntity()},
                                                                {"speed", speed},
                                                                {"dir", GameEvents::Vec(dir)},
                                                                {"hitter", isHitter}});
  }
  StartCoroutine(ApplyNavMeshImpulse(dir, speed));
}

engine::Routine Mob::ApplyNavMeshImpulse(glm::vec3 dir, float speed) {
  const float duration = 0.25f;
  float elapsed = 0.0f;
  _isForcedDirection = true;
  // Elapsed runs at twice the frame time: the push is over in about half the duration.
  do {
    const float dt = time().deltaTime();
    const float v = speed * (1.0f - elapsed / duration);
    if (_agent && _agent->enabled()) _agent->Move(dir * v * dt);
    elapsed += 2.0f * dt;
    co_await engine::NextFrame{};
  } while (elapsed < duration);
  _isForcedDirection = false;
}

// --- Flash ---------------------------------------------------------------------------------

void Mob::AnimateEmission() {
  StartHitFlash(scene().tweens(), gameObject(), lifeToken(), [this](const glm::vec4& c) { UpdateEmissionColor(c); });
}

void Mob::UpdateEmissionColor(const glm::vec4& color) {
  _propertyBlock.SetColor("_Emission", color);
  if (_renderer) _renderer->SetPropertyBlock(_propertyBlock);
}

// --- Death and respawn ---------------------------------------------------------------------

void Mob::Death() {
  _currentTarget.Reset();
  _isDead = true;
  _hasPatrolTarget = false;
  _healthData.StopHealing();  // a heal still running would lift a dead mob's health again
  if (_animator) _animator->Play("Die", 0, 0.0f);
  if (_mobUi) _mobUi->SetActive(false);
  if (_agent && _agent->enabled()) _agent->SetStopped(true);
  // The model lies for 1.5 s of real time (slow motion does not stretch it), then vanishes.
  engine::Ref<Mob> self(this);
  scene().InvokeRealtime(
      1.5f,
      [self] {
        Mob* m = self.Get();
        if (!m) return;
        if (engine::Transform* container = m->transform().GetChild(0)) {
          if (engine::Transform* shown = container->GetChild(m->visualId)) shown->gameObject().SetActive(false);
        }
        if (m->areaSprite) m->areaSprite->SetActive(false);
      },
      lifeToken());
  if (col) col->SetEnabled(false);
  StartCoroutine(RespawnCooldownRoutine());
}

engine::Routine Mob::RespawnCooldownRoutine() {
  return RespawnAfterCooldown(time(), _respawnCooldownTimer, _respawnCooldown, [this] { Respawn(); });
}

void Mob::Respawn() {
  if (respawnVfx) respawnVfx->Play();
  const glm::quat home = engine::QuatFromEuler(_spawnRotation);
  transform().SetPositionAndRotation(_spawnPosition, home);
  if (_agent && _agent->enabled()) {
    _agent->Warp(_spawnPosition);
    _agent->ResetPath();  // the chase it died in is over: resuming must not walk back to it
  }
  _healthData.StopHealing();
  _healthData.CurrentHealth = _healthData.MaxHealth;
  EnableVisual();
  if (areaSprite) areaSprite->SetActive(true);
  _isDead = false;
  if (_animator) _animator->Play("Idle", 0, 0.0f);
  if (_mobUi) _mobUi->SetActive(true);
  if (col) col->SetEnabled(true);
  if (_agent && _agent->enabled()) _agent->SetStopped(false);
  SetState(State::Idle);
  const glm::vec3 at = transform().position();
  scene().events().Emit("mob_respawned", engine::EventLog::Fields{{"who", SelfEntity()}, {"pos", GameEvents::Vec(at)}});
  scene().events().Emit("spawned",
                        engine::EventLog::Fields{{"who", SelfEntity()}, {"pos", GameEvents::Vec(at)}, {"level", _levelData.Level()}});
}

}  // namespace game

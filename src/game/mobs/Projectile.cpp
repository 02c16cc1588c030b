/*
 * Flies a mob's shot at its target and settles the outcome once. Init must run before the first
 * Update, since an unset target reads as lost and ends the flight. Update homes in and hands each
 * ending to DestroyProjectile, which detaches the burst, logs the result, applies the damage and
 * removes the object.
 */
#include "game/mobs/Projectile.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/characters/Character.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"

namespace game {

void Projectile::Init(Mob& mob, Character& target) {
  _mob = engine::Ref<Mob>(&mob);
  _target = engine::Ref<Character>(&target);
  MobData* data = mob.GetMobData();
  // The damage is fixed at launch; later changes to the mob's stats do not reach a shot in flight.
  _damage = data ? data->damage : 0;
}

void Projectile::Update() {
  if (_ended) return;
  Character* target = _target.Get();
  if (!target) {
    DestroyProjectile(false);
    return;
  }
  const glm::vec3 goal = target->transform().position();
  const glm::vec3 here = transform().position();
  if (glm::distance(here, goal) <= 0.8f) {
    DestroyProjectile(true);
    return;
  }
  // With speed 7 and a 0.02 s frame t is 0.14, so from 10 units away the shot moves 1.4; a 0.2 s
  // frame gives 1.4, cut to 1, which lands exactly on the goal.
  const float t = std::clamp(time().deltaTime() * speed, 0.0f, 1.0f);
  transform().SetPosition(here + (goal - here) * t);
}

void Projectile::DestroyProjectile(bool damage) {
  if (_ended) return;
  _ended = true;
  if (engine::GameObject* burst = explosionVfx.Get()) {
    burst->transform().SetParent(nullptr, true);  // it outlives the projectile
    burst->SetActive(true);
  }
  Character* target = _target.Get();
  Mob* mob = _mob.Get();
  if (scene().events().wanted()) {
    engine::EventLog::Fields fields{{"shooter", mob ? GameEvents::Entity(*mob) : engine::EventLog::Fields(nullptr)},
                                    {"target", target ? GameEvents::Entity(*target) : engine::EventLog::Fields(nullptr)},
                                    {"state", damage ? "hit" : "lost"}};
    scene().events().Emit("projectile", fields);
  }
  // A dead target ignores the damage; one reached after the match ended takes none.
  const GameManager* match = mob ? mob->match() : nullptr;
  const bool running = match && match->currentGameState == GameManager::GameState::Gameplay;
  if (damage && running && target && mob) target->TakeDamage(_damage, mob, false);
  scene().Destroy(gameObject());
}

}  // namespace game

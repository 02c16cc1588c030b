/*
 * Connects a mob with its stats and turns the moment an attack lands into an effect. Awake
 * registers the component with its mob, which is where Projectile::Init later looks up the damage.
 * AttackEvent asks that mob for its match and current target, then strikes directly or launches a
 * Projectile.
 */
#include "game/mobs/MobData.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/Character.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/SceneErrors.h"
#include "game/mobs/Projectile.h"

namespace game {

void MobData::Awake() {
  if (Mob* m = mob.Get()) m->SetMobData(this);
}

void MobData::AttackEvent() {
  // A mob acts only while the match runs: an attack still playing out after the outcome lands nothing.
  Mob* m = mob.Get();
  // A missing mob yields a null match, so the return below covers that case too and m is non-null
  // after it.
  const GameManager* match = m ? m->match() : nullptr;
  if (!match || match->currentGameState != GameManager::GameState::Gameplay) return;
  Character* target = m ? m->CurrentTarget() : nullptr;
  if (!target) return;
  switch (AttackType) {
    case Mob::AttackType::Melee:
      target->TakeDamage(damage, m, false);
      break;
    case Mob::AttackType::Projectile: {
      if (!projectilePrefab) {
        ReportSceneError(*this, "MobData", "has no projectile template: its ranged attacks land nothing");
        return;
      }
      // Without a spawn transform the shot leaves from the mob's own position.
      const glm::vec3 from = projectileSpawnTransform ? projectileSpawnTransform->position() : m->transform().position();
      engine::GameObject& shot = scene().Instantiate(projectilePrefab, from, glm::quat(1, 0, 0, 0));
      if (auto* projectile = shot.GetComponent<Projectile>()) {
        projectile->Init(*m, *target);
        if (scene().events().wanted()) {
          scene().events().Emit("projectile", engine::EventLog::Fields{{"shooter", GameEvents::Entity(*m)},
                                                                       {"target", GameEvents::Entity(*target)},
                                                                       {"state", "launched"}});
        }
      }
      break;
    }
  }
}

}  // namespace game

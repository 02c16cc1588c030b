#pragma once

// The answers the proximity index must give, found the slow way: a scan of the whole registry
// in order, strictly closer replacing, so the first in the registry wins a tie.

#include <limits>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"

namespace game::test {

/// The character a mob would pick: living, active, within both its return and detection range.
inline Character* ScanTargetFor(Mob& mob) {
  MobData* data = mob.GetMobData();
  if (!data) return nullptr;
  const glm::vec3 self = mob.transform().position();
  Character* picked = nullptr;
  float pickedDistance = std::numeric_limits<float>::infinity();
  for (const engine::Ref<Character>& ref : GameManager::Instance().characters) {
    Character* c = ref.Get();
    if (!c || c->IsDead()) continue;
    const float d = glm::distance(self, c->transform().position());
    if (d > data->returnRange) continue;
    if (d > data->detectionRange || !c->gameObject().activeInHierarchy()) continue;
    if (d < pickedDistance) {
      picked = c;
      pickedDistance = d;
    }
  }
  return picked;
}

/// The mob a rival would hunt: living, at most one level above it, at any distance.
inline Mob* ScanValidMobFor(Character& rival) {
  const glm::vec3 self = rival.transform().position();
  Mob* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const engine::Ref<Mob>& ref : GameManager::Instance().mobs) {
    Mob* m = ref.Get();
    if (!m || m->LevelData().Level() > rival.LevelData().Level() + 1 || m->IsDead()) continue;
    const float d = glm::distance(self, m->transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = m;
    }
  }
  return best;
}

}  // namespace game::test

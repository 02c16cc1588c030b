/*
 * Draws one number from 0 to 7 (the bound 8 is exclusive) and stores it as each found mob's
 * visualId.
 */
#include "game/mobs/MobGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/mobs/Mob.h"

namespace game {

void MobGroup::Awake() {
  std::vector<Mob*> members;
  gameObject().GetComponentsInChildren<Mob>(members);
  const int look = random().Range(0, 8);
  for (Mob* m : members) m->visualId = look;
}

}  // namespace game

#include "game/mobs/Mob.h"

namespace game {

void Mob::TakeDamage(int amount, Character* /*character*/) {
  if (_isDead) return;
  _healthData.CurrentHealth -= amount;
  _onTakeDamage.Invoke();
}

}  // namespace game

#include "game/props/SliceableObject.h"

namespace game {

void SliceableObject::TakeDamage(int amount, Character* /*character*/) {
  healthData.CurrentHealth -= amount;
  _onTakeDamage.Invoke();
}

}  // namespace game

/*
 * Turns on the chosen variant in Start, silently doing nothing when the piece or the index is
 * missing.
 */
#include "game/props/SliceableObjectHandler.h"

#include "engine/core/GameObject.h"

namespace game {

void SliceableObjectHandler::Start() {
  engine::Transform* piece = transform().GetChild(0);
  // Valid indices run from 0 to childCount() - 1: with 3 variants, index 3 returns here and
  // activates nothing.
  if (!piece || visualIndex < 0 || visualIndex >= piece->childCount()) return;
  piece->GetChild(visualIndex)->gameObject().SetActive(true);
}

}  // namespace game

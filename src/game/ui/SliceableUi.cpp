/*
 * Keeps a prop's bar in step with its health: Init binds the two, then damage and respawn events
 * lead to UpdateHealth.
 */
#include "game/ui/SliceableUi.h"

#include "engine/core/GameObject.h"
#include "game/props/SliceableObject.h"

namespace game {

void SliceableUi::Init(SliceableObject& sliceableObject) {
  _sliceableObject = engine::Ref<SliceableObject>(&sliceableObject);
  sliceableObject.SetSliceableUi(&gameObject());
  sliceableObject.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  sliceableObject.OnRespawned.Subscribe(
      [this] {
        // The bar may have been hidden by the breaking hit, so it is reactivated before its health
        // is refreshed.
        gameObject().SetActive(true);
        UpdateHealth();
      },
      lifeToken());
  UpdateHealth();
}

void SliceableUi::UpdateHealth() {
  if (SliceableObject* prop = _sliceableObject.Get()) UpdateHealthFrom(prop->GetHealthData(), prop->lifeToken());
}

}  // namespace game

#include "game/ui/SliceableUi.h"

#include "game/props/SliceableObject.h"

namespace game {

void SliceableUi::Init(SliceableObject& sliceableObject) {
  _sliceableObject = engine::Ref<SliceableObject>(&sliceableObject);
  sliceableObject.SetSliceableUi(this);
  sliceableObject.OnTakeDamage().Subscribe([this] { UpdateHealth(); }, lifeToken());
  UpdateHealth();
}

void SliceableUi::UpdateHealth() {
  if (SliceableObject* prop = _sliceableObject.Get()) UpdateHealthFrom(prop->GetHealthData(), prop->lifeToken());
}

}  // namespace game

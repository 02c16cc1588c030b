#pragma once

#include "engine/core/Object.h"
#include "game/ui/HealthBar.h"

namespace game {

class SliceableObject;

/// A prop's overhead bar: health only. It stays where it was created and refreshes only when
/// the prop is hit; the breaking hit hides it once the red fill has run out (0.3 s).
class SliceableUi : public HealthBar {
 public:
  /// Binds to `sliceableObject`, hands itself over, subscribes and shows the health at once.
  void Init(SliceableObject& sliceableObject);
  void UpdateHealth();

  [[nodiscard]] SliceableObject* owner() const { return _sliceableObject.Get(); }

 private:
  engine::Ref<SliceableObject> _sliceableObject;
};

}  // namespace game

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

/// A tappable control. `Click()` is what a tap does: listeners run only when the button is
/// interactable and on an active object.
class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;
  bool Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
  }
};

}  // namespace engine

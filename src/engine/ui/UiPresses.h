#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/SceneSystem.h"

namespace engine {

/// Every press the player makes on the screen: a finger or the mouse coming down, or a
/// confirm key (Enter, Space, the gamepad's A) on the focused widget. The window layer raises
/// it during the scene's frame, just before the click the press may lead to, so a control that
/// asks twice (a purchase) hears a press somewhere else and stands down.
class UiPresses : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  /// The widget pressed: the button or field under the finger, or the focused one for a key;
  /// null for a press on nothing that takes one.
  Event<Component*> OnPress;
};

}  // namespace engine

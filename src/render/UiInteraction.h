#pragma once

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/TextEdit.h"

namespace engine {
class Button;
class InputField;
class Joystick;
class ScrollView;
}  // namespace engine

namespace render {

/// The finger or mouse button held down, as the input mapping follows it.
struct UiPress {
  bool active = false;
  bool dragging = false;
  glm::vec2 start{0.0f};
  glm::vec2 last{0.0f};
  engine::Ref<engine::Button> button;
  engine::Ref<engine::InputField> field;
  engine::Ref<engine::ScrollView> scroll;
  float scrollScale = 1.0f;
  float scrollMax = 0.0f;
  engine::Ref<engine::Joystick> stick;
  glm::vec2 stickOrigin{0.0f};  ///< Where the stick's base sits, window points.
};

/// What the player is doing with the widgets, as the UI draws it: the button held down, the
/// field typed into with its caret, the keyboard's highlight. The window layer's input mapping
/// keeps it; the UI only reads it.
struct UiInteraction {
  UiPress press;
  engine::Ref<engine::InputField> focus;
  engine::TextEdit edit;  ///< The focused field's text as typed, with its caret.
  engine::FocusNavigator nav;
  bool typing = false;     ///< SDL text input is on for a field.
  bool keysSteer = false;  ///< The keyboard or gamepad moved the stick last poll.
};

/// Turns the window's text input (and a phone's on-screen keyboard) on or off.
void SetTextInput(bool on);

}  // namespace render

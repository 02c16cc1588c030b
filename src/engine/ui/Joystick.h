#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

/// The on-screen joystick: a pointer dragged from its base, or any other source (keyboard,
/// gamepad, the headless autopilot), sets the stick. Values run from -1 to 1 on each axis.
class Joystick : public Component {
 public:
  float radius = 110.0f;  ///< Drag distance for full deflection, reference pixels.

  [[nodiscard]] float Horizontal() const { return _value.x; }
  [[nodiscard]] float Vertical() const { return _value.y; }
  [[nodiscard]] glm::vec2 Direction() const { return _value; }
  /// Sets the stick; non-finite values read as centred, longer vectors are cut to length 1.
  void SetInput(glm::vec2 value);
  void Release() { _value = glm::vec2(0.0f); _pressed = false; }
  [[nodiscard]] bool pressed() const { return _pressed; }
  /// Pointer drag in screen pixels: where the press began and where the pointer is.
  void Drag(glm::vec2 origin, glm::vec2 current);
  [[nodiscard]] glm::vec2 dragOrigin() const { return _origin; }
  /// The player asked to pause (Escape, P, a gamepad's Start): whoever owns the pause screen
  /// listens here. Raised on the joystick whether or not it is on screen.
  Event<> onPauseRequested;
  void RequestPause() { onPauseRequested.Invoke(); }

 private:
  glm::vec2 _value{0.0f};
  glm::vec2 _origin{0.0f};
  bool _pressed = false;
};

}  // namespace engine

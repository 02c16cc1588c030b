/*
 * Turns drags and raw input into a stick vector no longer than 1; Drag computes the deflection and
 * passes it through SetInput.
 */
#include "engine/ui/Joystick.h"

#include <cmath>

namespace engine {

void Joystick::SetInput(glm::vec2 value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
    _value = glm::vec2(0.0f);
    return;
  }
  float len = glm::length(value);
  _value = len > 1.0f ? value / len : value;
}

void Joystick::Drag(glm::vec2 origin, glm::vec2 current) {
  _pressed = true;
  const float reach = radius > 0.0f ? radius : 1.0f;
  glm::vec2 d = current - origin;
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) {
    _origin = current;
    SetInput(glm::vec2(0.0f));
    return;
  }
  const float len = glm::length(d);
  if (len > reach) {
    // With a reach of 100 and a pull of 150, d shrinks to 100 and the base moves 50 towards the
    // pointer.
    d *= reach / len;
    origin = current - d;
  }
  _origin = origin;
  // Screen y grows downwards; the stick's vertical axis points up (world forward).
  SetInput(glm::vec2(d.x, -d.y) / reach);
}

}  // namespace engine

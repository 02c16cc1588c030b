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
  _origin = origin;
  // Screen y grows downwards; the stick's vertical axis points up (world forward).
  glm::vec2 d = current - origin;
  SetInput(glm::vec2(d.x, -d.y) / (radius > 0.0f ? radius : 1.0f));
}

}  // namespace engine

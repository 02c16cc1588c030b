#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// The on-screen joystick: a pointer dragged from its base, or any other source (keyboard,
/// gamepad, the headless autopilot), sets the stick. Values run from -1 to 1 on each axis.
class Joystick : public Component {
 public:
  /// Which half of the screen a finger may grab the floating stick from (left-handed players
  /// keep it on the left).
  enum class Side { Either, Left, Right };

  float radius = 110.0f;  ///< Drag distance for full deflection, reference pixels.
  Side side = Side::Either;

  /// True when a press at `across` (0 at the screen's left edge, 1 at its right) may grab the
  /// stick; the middle line belongs to both halves.
  [[nodiscard]] bool AcceptsPressAt(float across) const {
    switch (side) {
      case Side::Left: return across <= 0.5f;
      case Side::Right: return across >= 0.5f;
      case Side::Either: break;
    }
    return true;
  }

  [[nodiscard]] float Horizontal() const { return _value.x; }
  [[nodiscard]] float Vertical() const { return _value.y; }
  [[nodiscard]] glm::vec2 Direction() const { return _value; }
  /// Sets the stick; non-finite values read as centred, longer vectors are cut to length 1.
  void SetInput(glm::vec2 value);
  void Release() { _value = glm::vec2(0.0f); _pressed = false; }
  [[nodiscard]] bool pressed() const { return _pressed; }
  /// Pointer drag in reference pixels: where the base sits and where the pointer is. A pointer
  /// pulled further than `radius` from the base drags the base along behind it, so the knob
  /// stays under the finger however far it goes.
  void Drag(glm::vec2 origin, glm::vec2 current);
  /// Where the base sits after the last Drag (it may have followed the pointer).
  [[nodiscard]] glm::vec2 dragOrigin() const { return _origin; }

 private:
  glm::vec2 _value{0.0f};
  glm::vec2 _origin{0.0f};
  bool _pressed = false;
};

}  // namespace engine

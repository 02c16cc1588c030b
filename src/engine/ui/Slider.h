#pragma once

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// A bar between `minValue` and `maxValue`; the renderer draws the background and the fill.
class Slider : public Component {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  glm::vec4 fillColor{0.3f, 0.85f, 0.35f, 1.0f};
  glm::vec4 backgroundColor{0.1f, 0.1f, 0.12f, 0.8f};

  [[nodiscard]] float value() const { return _value; }
  /// Sets the value clamped into [minValue, maxValue].
  void SetValue(float v) { _value = std::clamp(v, minValue, maxValue); }
  [[nodiscard]] float normalizedValue() const {
    return maxValue > minValue ? (_value - minValue) / (maxValue - minValue) : 0.0f;
  }

 private:
  float _value = 0.0f;
};

}  // namespace engine

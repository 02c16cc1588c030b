#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// A coloured shape; `color.a` is its opacity, `fillAmount` the filled fraction from the left.
class Image : public Component {
 public:
  enum class Shape { Rect, Rounded, Circle, Vignette, Icon };
  glm::vec4 color{1.0f};
  float fillAmount = 1.0f;
  Shape shape = Shape::Rounded;
  std::string icon;  ///< Name of a procedural icon when shape is Icon ("coin", "lock", ...).
  bool raycastTarget = false;
};

}  // namespace engine

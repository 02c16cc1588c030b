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
  /// A picture the window layer has under this id (a hero portrait), tinted by `color`; while
  /// it has none the shape is drawn instead.
  std::string imageId;
  bool raycastTarget = false;
};

}  // namespace engine

#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// Where a widget sits. On a screen canvas: `anchor` is a point of the parent's rectangle
/// (0..1 each way, y up), `anchoredPosition` an offset from it and `size` the extent, both in
/// reference pixels of the canvas (720 x 1280 portrait). On a world canvas the same fields are
/// in world units around the object's position, facing the camera.
class UIRect : public Component {
 public:
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 size{100.0f, 100.0f};
  bool stretch = false;  ///< Fills the parent's rectangle; anchor, pivot, position and size are not used.
};

}  // namespace engine

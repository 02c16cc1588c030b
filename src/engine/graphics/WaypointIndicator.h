#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// An arrow at the screen edge pointing at its object while it is off screen.
class WaypointIndicator : public Component {
 public:
  glm::vec4 color{1.0f, 0.3f, 0.3f, 1.0f};
};

}  // namespace engine

#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// A streak left behind a moving object (the sword's sweep).
class TrailRenderer : public Component {
 public:
  bool emitting = true;
  float lifetime = 0.25f;  ///< Seconds a point of the streak lives.
  float width = 0.35f;
  glm::vec4 color{1.0f, 1.0f, 1.0f, 0.6f};
};

/// The sword's trail effect; its scale follows the owner's size.
class TrailEffect : public Component {
 public:
  glm::vec3 scale{1.0f};
};

}  // namespace engine

#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

/// The real camera the renderer draws from: its object's transform, a vertical field of view
/// in degrees and clip distances in metres.
class Camera : public Component {
 public:
  float fieldOfView = 50.0f;
  float nearClip = 0.3f;
  float farClip = 300.0f;
  glm::vec4 backgroundColor{0.55f, 0.78f, 0.95f, 1.0f};
  /// How far a screen wider than tall narrows the vertical view: its half-angle's tangent is
  /// scaled by (height / width) to this power. 0 keeps the vertical view whole (the world is drawn
  /// as small as the screen is short); 1 keeps a square's view across the height.
  float landscapeNarrowing = 0.0f;
};

/// Colour adjustment applied to the whole picture; saturation runs from -100 (grey) to 100.
class PostProcessVolume : public Component {
 public:
  float saturation = 0.0f;
};

}  // namespace engine

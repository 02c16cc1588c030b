#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

/// Keeps a pond looking alive: its "Ripples" child drifts round a slow loop and its "Surface"
/// child breathes up and down a few millimetres. Children that are missing are left alone.
class WaterRipples : public engine::Component {
 public:
  float drift = 0.08f;  ///< Units the ripple layer wanders from where it was built.
  float period = 6.0f;  ///< Seconds per loop; values below 0.1 are treated as 0.1.
  float bob = 0.003f;   ///< Units the surface rises and falls.

  /// Records where the two layers rest.
  void Start() override;
  /// Moves the layers for the current game time.
  void Update() override;

 private:
  glm::vec3 _rippleRest{0.0f};
  glm::vec3 _surfaceRest{0.0f};
};

}  // namespace game

/*
 * Offsets two child transforms from remembered rest positions by sines of game time, so Start must
 * capture those positions before Update first runs, and no error builds up between frames.
 */
#include "game/arena/WaterRipples.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void WaterRipples::Start() {
  if (engine::Transform* r = transform().Find("Ripples")) _rippleRest = r->localPosition();
  if (engine::Transform* s = transform().Find("Surface")) _surfaceRest = s->localPosition();
}

void WaterRipples::Update() {
  const double phase = 6.283185307179586 * time().time() / std::max(0.1f, period);
  if (engine::Transform* r = transform().Find("Ripples")) {
    // A lazy figure of eight reads as current rather than as the layer sliding.
    r->SetLocalPosition(_rippleRest + glm::vec3(static_cast<float>(std::sin(phase)) * drift, 0.0f,
                                                static_cast<float>(std::sin(2.0 * phase)) * drift * 0.5f));
  }
  if (engine::Transform* s = transform().Find("Surface")) {
    // The factor 1.7 gives the bob its own cycle: with period 6 it repeats about every 3.5
    // seconds, out of step with the drift.
    s->SetLocalPosition(_surfaceRest + glm::vec3(0.0f, static_cast<float>(std::sin(phase * 1.7)) * bob, 0.0f));
  }
}

}  // namespace game

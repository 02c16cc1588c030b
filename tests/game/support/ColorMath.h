#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace game::test {

/// Hue of an RGB colour in degrees [0, 360); 0 for colours whose channels differ by less than
/// `greyTolerance` (greys have no hue).
inline float Hue(glm::vec3 c, float greyTolerance) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  if (mx - mn < greyTolerance) return 0.0f;
  float h;
  if (mx == c.r) {
    h = std::fmod((c.g - c.b) / (mx - mn), 6.0f);
  } else if (mx == c.g) {
    h = (c.b - c.r) / (mx - mn) + 2.0f;
  } else {
    h = (c.r - c.g) / (mx - mn) + 4.0f;
  }
  h *= 60.0f;
  return h < 0.0f ? h + 360.0f : h;
}

/// Shortest angle between two hues, degrees.
inline float HueDistance(float a, float b) {
  const float d = std::fabs(a - b);
  return std::min(d, 360.0f - d);
}

}  // namespace game::test

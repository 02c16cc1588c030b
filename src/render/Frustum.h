#pragma once

#include <array>

#include <glm/glm.hpp>

namespace render {

/// The six planes of a view volume, taken from its world-to-clip matrix (GL clip space: x, y and
/// z within -w..w), normals pointing inwards. The renderer uses it to skip what a pass cannot see.
struct Frustum {
  std::array<glm::vec4, 6> planes{};  ///< xyz normal, w offset: inside where dot(n, p) + w >= 0.

  /// The volume `worldToClip` maps into the clip cube.
  static Frustum FromMatrix(const glm::mat4& worldToClip) {
    Frustum f;
    const auto row = [&](int i) {
      return glm::vec4(worldToClip[0][i], worldToClip[1][i], worldToClip[2][i], worldToClip[3][i]);
    };
    const glm::vec4 x = row(0), y = row(1), z = row(2), w = row(3);
    f.planes = {w + x, w - x, w + y, w - y, w + z, w - z};
    return f;
  }

  /// False only when the axis-aligned box (`centre`, half-size `extent`) lies wholly outside one
  /// plane; a box near a corner may be kept though it is outside, never the other way round.
  [[nodiscard]] bool Intersects(glm::vec3 centre, glm::vec3 extent) const {
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      if (glm::dot(n, centre) + glm::dot(glm::abs(n), extent) + p.w < 0.0f) return false;
    }
    return true;
  }
};

}  // namespace render

#pragma once

#include <glm/glm.hpp>

namespace engine {

/// An infinite plane through `point` with unit `normal`; the normal's side is "above".
struct Plane {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};

  /// Builds a plane through `point` facing `normal`; the normal is normalised here, and a
  /// zero-length one falls back to +Y so the plane is always usable.
  static Plane FromPointNormal(const glm::vec3& point, const glm::vec3& normal) {
    const float length = glm::length(normal);
    return Plane{point, length > 0.0f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f)};
  }

  /// Distance of `p` from the plane in world units: positive above (normal side), negative below.
  [[nodiscard]] float SignedDistance(const glm::vec3& p) const { return glm::dot(normal, p - point); }
};

}  // namespace engine

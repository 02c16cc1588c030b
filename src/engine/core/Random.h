#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

/// The scene's seeded random generator (xoshiro256**). The same seed gives the same sequence on
/// every machine, which is what makes a headless match reproducible.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { SetSeed(seed); }
  void SetSeed(std::uint64_t seed);

  /// Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Float in [min, max], both ends included.
  float Range(float min, float max);
  /// Float in [0, 1], both ends included.
  float value();
  /// Uniform point inside the unit sphere (radius <= 1).
  glm::vec3 insideUnitSphere();
  /// Uniform point inside the unit circle (radius <= 1).
  glm::vec2 insideUnitCircle();
  /// Uniform direction of length 1.
  glm::vec3 onUnitSphere();

  std::uint64_t NextU64();

 private:
  std::uint64_t _s[4]{};
};

}  // namespace engine

#pragma once

// The arena most navigation tests bake: 40 x 40 m of flat ground centred on the origin, a wall
// across the middle and a water strip cutting the north bank off. With the default 0.5 m agent
// radius the walkable surface is:
//   ground   x, z in [-19.5, 19.5]
//   wall     x in [-3, 3], z in [-1, 1]        -> blocked x in [-3.5, 3.5], z in [-1.5, 1.5]
//   water    z in [10.5, 13.5], full width     -> blocked z in [10, 14]

#include <functional>

#include <glm/glm.hpp>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuildInput.h"

namespace engine::navtest {

inline constexpr float kFrame = 1.0f / 60.0f;

inline NavMeshBuildInput ArenaInput() {
  NavMeshBuildInput input;
  input.AddRectangle({0.0f, 0.0f, 0.0f}, {40.0f, 40.0f});
  input.AddObstacle({0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 1.0f});
  input.AddCarveBox({0.0f, 0.0f, 12.0f}, {25.0f, 0.5f, 1.5f});
  return input;
}

/// The arena baked once with default settings, shared by tests that only query it.
inline const NavMesh& Arena() {
  static const NavMesh mesh = [] {
    NavMesh m;
    m.Bake(ArenaInput());
    return m;
  }();
  return mesh;
}

/// Horizontal metres from `p` to the wall's footprint (0 over it).
inline float WallClearance(glm::vec3 p) {
  const glm::vec2 outside = glm::max(glm::abs(glm::vec2(p.x, p.z)) - glm::vec2(3.0f, 1.0f), glm::vec2(0.0f));
  return glm::length(outside);
}

inline float Horizontal(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

/// Steps the crowd in 60 Hz frames for `seconds`, calling `eachFrame` after every step.
inline void Simulate(NavCrowd& crowd, float seconds, const std::function<void()>& eachFrame = {}) {
  for (float t = 0.0f; t < seconds; t += kFrame) {
    crowd.Update(kFrame);
    if (eachFrame) eachFrame();
  }
}

/// Steps until `done` holds or `maxSeconds` pass; returns whether it held.
inline bool SimulateUntil(NavCrowd& crowd, float maxSeconds, const std::function<bool()>& done) {
  for (float t = 0.0f; t < maxSeconds; t += kFrame) {
    crowd.Update(kFrame);
    if (done()) return true;
  }
  return false;
}

}  // namespace engine::navtest

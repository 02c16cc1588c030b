#pragma once

#include <glm/glm.hpp>

#include "engine/nav/NavMeshBuildInput.h"
#include "game/arena/ArenaData.h"

namespace game {

/// What an arena's navigation mesh is baked from: the ground, less the water, the rim's solid
/// boxes and the obstacles' blocking parts. The scene's bake and the loader's playability check
/// both take it from here, so the check judges the very ground the fighters will walk.
class ArenaNav {
 public:
  [[nodiscard]] static engine::NavMeshBuildInput BuildInput(const ArenaData& arena);
  /// Full size of the part of an obstacle that blocks walking: a tree blocks only by its trunk.
  [[nodiscard]] static glm::vec3 BlockingSize(const ObstacleSpec& obstacle);
  /// That part as a box standing on the obstacle's position.
  [[nodiscard]] static engine::NavBox BlockingBox(const ObstacleSpec& obstacle);
};

}  // namespace game

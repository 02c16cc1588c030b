#pragma once

#include <string>

#include "game/arena/ArenaData.h"

namespace game {

/// Checks an arena on the navigation mesh it will be played on (baked from the same input as the
/// scene's): every fighter starts on a spot of its own, and every spawn point and every mob's home
/// lies on walkable ground, outside the obstacles, all of them on one piece of ground that can be
/// walked end to end. An arena that fails would load and then never see a fight: fighters stuck
/// in a rock, on one another, or on an island nobody reaches, until the timer runs out.
class ArenaPlayability {
 public:
  /// Two spawn points closer than this (metres, across the ground) put two fighters in one body.
  static constexpr float kSpawnSpacing = 1.0f;
  /// How far a spawn point or a mob's home may lie from the walkable surface, metres: the surface
  /// keeps an agent's radius from walls, water and obstacles, and one voxel more for its rounding.
  static constexpr float kWalkableReach = 0.75f;

  /// The first problem as "<file>: at <JSON path>: <reason>, found <value>", or "" when playable.
  static std::string Check(const ArenaData& arena);
};

}  // namespace game

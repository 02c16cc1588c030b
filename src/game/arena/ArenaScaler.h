#pragma once

#include "game/arena/ArenaData.h"

namespace game {

/// Makes bigger arenas out of an authored one for load tests: the ground grows so its area is
/// `copies` times the original, and the original layout (rivals, mob groups, props, spawn points,
/// obstacles, water) is repeated once per copy on a grid of tiles over the larger ground, so the
/// number of fighters per square metre stays about the same. Empty lists stay empty; every other
/// field is kept as authored.
class ArenaScaler {
 public:
  /// The arena with `copies` times the population (values below 1 count as 1, which returns
  /// `arena` unchanged). Rival names are repeated with a copy number ("Alex 2") so each rival of
  /// the larger arena can still get a name of its own.
  [[nodiscard]] static ArenaData Scale(const ArenaData& arena, int copies);

  /// Where the point `p` of the original arena lands in copy `copy` of a `copies`-fold arena
  /// (y is kept). Copy 0 of 1 is `p` itself.
  [[nodiscard]] static glm::vec3 MapPoint(const ArenaData& arena, int copies, int copy, const glm::vec3& p);
  /// How much the layout of one copy is squeezed (below 1) or spread (above 1) along x and z.
  [[nodiscard]] static glm::vec2 TileFactor(const ArenaData& arena, int copies);
};

}  // namespace game

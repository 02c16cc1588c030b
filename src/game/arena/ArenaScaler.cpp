/*
 * Repeats one arena's layout over a grid of tiles on a larger ground. The tile size and the
 * squeeze follow from the ground size and the number of copies, and MapPoint and TileFactor derive
 * them with the same helpers, so the positions and sizes Scale takes from them agree. Scale copies
 * the arena, empties its lists and refills them copy by copy.
 */
#include "game/arena/ArenaScaler.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace game {
namespace {

struct Grid {
  int columns = 1;
  int rows = 1;
};

Grid GridFor(int copies) {
  Grid g;
  // 5 copies give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows. The small subtraction keeps a
  // root that lands a hair above a whole number from adding a column.
  g.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies)) - 1e-9));
  g.rows = (copies + g.columns - 1) / g.columns;
  return g;
}

glm::vec2 ScaledGround(const ArenaData& arena, int copies) {
  return arena.groundSize * static_cast<float>(std::sqrt(static_cast<double>(copies)));
}

std::string RepeatedNames(const std::string& raw, int copies) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= raw.size()) {
    const std::size_t comma = std::min(raw.find(',', start), raw.size());
    // Empty entries are skipped, and the last name runs to the end of the string. "Alex,Bo" for 2
    // copies becomes "Alex,Bo,Alex 2,Bo 2".
    if (comma > start) names.push_back(raw.substr(start, comma - start));
    start = comma + 1;
  }
  std::string out = raw;
  for (int c = 1; c < copies; ++c) {
    for (const std::string& n : names) out += fmt::format(",{} {}", n, c + 1);
  }
  return out;
}

}  // namespace

glm::vec2 ArenaScaler::TileFactor(const ArenaData& arena, int copies) {
  // With 0 copies GridFor would get 0 columns and divide by zero.
  copies = std::max(copies, 1);
  const Grid g = GridFor(copies);
  const glm::vec2 ground = ScaledGround(arena, copies);
  // For 2 copies each ground side is 1.41 times as long and split into 2 columns and 1 row, giving
  // factors of 0.71 and 1.41.
  const glm::vec2 tile = ground / glm::vec2(static_cast<float>(g.columns), static_cast<float>(g.rows));
  return {arena.groundSize.x > 0.0f ? tile.x / arena.groundSize.x : 1.0f,
          arena.groundSize.y > 0.0f ? tile.y / arena.groundSize.y : 1.0f};
}

glm::vec3 ArenaScaler::MapPoint(const ArenaData& arena, int copies, int copy, const glm::vec3& p) {
  copies = std::max(copies, 1);
  if (copies == 1) return p;
  const Grid g = GridFor(copies);
  const glm::vec2 ground = ScaledGround(arena, copies);
  const glm::vec2 tile = ground / glm::vec2(static_cast<float>(g.columns), static_cast<float>(g.rows));
  const int row = copy / g.columns;
  const int column = copy % g.columns;
  // A short last row is centred, so the copies spread over the whole ground.
  const int inRow = std::min(g.columns, copies - row * g.columns);
  // With 5 copies the second row holds 2 of 3 tiles and shifts by half a tile, so copies 3 and 4
  // are centred 1 and 2 tiles from the left edge of a ground 3 tiles wide.
  const float rowShift = static_cast<float>(g.columns - inRow) * 0.5f;
  const glm::vec2 centre = -ground * 0.5f + tile * glm::vec2(static_cast<float>(column) + 0.5f + rowShift,
                                                              static_cast<float>(row) + 0.5f);
  const glm::vec2 squeeze = TileFactor(arena, copies);
  return {centre.x + p.x * squeeze.x, p.y, centre.y + p.z * squeeze.y};
}

ArenaData ArenaScaler::Scale(const ArenaData& arena, int copies) {
  copies = std::max(copies, 1);
  if (copies == 1) return arena;
  ArenaData out = arena;
  out.name = fmt::format("{} x{}", arena.name, copies);
  out.groundSize = ScaledGround(arena, copies);
  out.characterNames = RepeatedNames(arena.characterNames, copies);
  out.obstacles.clear();
  out.water.clear();
  out.edges.clear();  // walled all round: the tiled ponds no longer line the rim as authored
  out.spawnPoints.clear();
  out.rivals.clear();
  out.mobGroups.clear();
  out.props.clear();
  const glm::vec2 squeeze = TileFactor(arena, copies);
  for (int c = 0; c < copies; ++c) {
    auto map = [&](const glm::vec3& p) { return MapPoint(arena, copies, c, p); };
    for (ObstacleSpec o : arena.obstacles) {
      o.position = map(o.position);  // blocks keep their size: only the gaps between them change
      out.obstacles.push_back(o);
    }
    for (WaterSpec w : arena.water) {
      w.position = map(w.position);
      w.size *= squeeze;  // water keeps its share of the tile, so nothing authored dry ends up wet
      out.water.push_back(w);
    }
    for (const glm::vec3& s : arena.spawnPoints) out.spawnPoints.push_back(map(s));
    out.rivals.insert(out.rivals.end(), arena.rivals.begin(), arena.rivals.end());
    for (MobGroupSpec g : arena.mobGroups) {
      g.name = fmt::format("{} #{}", g.name, c + 1);
      g.center = map(g.center);
      // Mobs stand relative to the centre: their spots shrink or spread with the tile.
      g.radius *= std::min(squeeze.x, squeeze.y);
      // An offset takes the factor of each axis, while the single radius above took the smaller
      // one so it fits both: 0.71 rather than 1.41 for 2 copies.
      for (MobSpec& m : g.mobs) {
        if (m.offset) m.offset = glm::vec3(m.offset->x * squeeze.x, m.offset->y, m.offset->z * squeeze.y);
      }
      out.mobGroups.push_back(std::move(g));
    }
    for (PropSpec p : arena.props) {
      p.position = map(p.position);
      out.props.push_back(p);
    }
  }
  return out;
}

}  // namespace game

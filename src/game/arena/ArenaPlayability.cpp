#include "game/arena/ArenaPlayability.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/nav/NavMesh.h"
#include "game/arena/ArenaNav.h"

namespace game {
namespace {

std::string Point(const glm::vec3& p) { return fmt::format("[{}, {}, {}]", p.x, p.y, p.z); }

float Across(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// Where something starts that has to reach the fight.
struct Spot {
  glm::vec3 position;
  std::string path;
  std::string what;
};

// True when `box` stands on the ground at `p` (x and z inside its turned footprint) and reaches
// below a fighter's head: the bake takes that ground away.
bool Blocks(const engine::NavBox& box, const glm::vec3& p, float headroom) {
  if (box.center.y - box.halfExtents.y >= headroom || box.center.y + box.halfExtents.y <= 0.0f) return false;
  const float c = std::cos(box.yawRadians), s = std::sin(box.yawRadians);
  const float dx = p.x - box.center.x, dz = p.z - box.center.z;
  // Back into the box's own axes (it is turned as glm::rotate about +y turns it).
  return std::abs(c * dx - s * dz) < box.halfExtents.x && std::abs(s * dx + c * dz) < box.halfExtents.z;
}

// A fighter whose spawn points have run out starts here (GameManager::GetRandomSpawnPoint).
constexpr glm::vec3 kLeftOverStart{0.0f};

// Every fighter draws one spawn point at random and keeps it to itself; fighters left without one
// all start at the origin. So two fighters share a spot when two spawn points lie together, when
// two fighters are left over, or when the one left over lands on a spawn point at the origin.
std::string CheckSpawnSharing(const ArenaData& a) {
  const std::size_t fighters = 1 + a.rivals.size();
  const std::size_t points = a.spawnPoints.size();
  if (fighters < 2) return {};
  if (points + 1 < fighters) {
    return fmt::format(
        "{}: at $.spawnPoints: expected at least {} spawn points for {} fighters (each takes one of its own; those "
        "left without one start together at {}), found {}",
        a.file, fighters - 1, fighters, Point(kLeftOverStart), points);
  }
  for (std::size_t j = 1; j < points; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const float apart = Across(a.spawnPoints[i], a.spawnPoints[j]);
      if (apart < ArenaPlayability::kSpawnSpacing) {
        return fmt::format(
            "{}: at $.spawnPoints[{}]: expected spawn points at least {} m apart (each fighter takes one of its own), "
            "found {}, {} m from $.spawnPoints[{}] {}",
            a.file, j, ArenaPlayability::kSpawnSpacing, Point(a.spawnPoints[j]), apart, i, Point(a.spawnPoints[i]));
      }
    }
  }
  if (points + 1 == fighters) {
    for (std::size_t i = 0; i < points; ++i) {
      if (Across(a.spawnPoints[i], kLeftOverStart) < ArenaPlayability::kSpawnSpacing) {
        return fmt::format(
            "{}: at $.spawnPoints[{}]: expected spawn points at least {} m from {}, where the fighter left without "
            "one starts ({} fighters, {} spawn points), found {}",
            a.file, i, ArenaPlayability::kSpawnSpacing, Point(kLeftOverStart), fighters, points,
            Point(a.spawnPoints[i]));
      }
    }
  }
  return {};
}

std::vector<Spot> Spots(const ArenaData& a) {
  std::vector<Spot> spots;
  for (std::size_t i = 0; i < a.spawnPoints.size(); ++i)
    spots.push_back({a.spawnPoints[i], fmt::format("$.spawnPoints[{}]", i), "a spawn point"});
  if (a.spawnPoints.size() < 1 + a.rivals.size())
    spots.push_back({kLeftOverStart, "$.spawnPoints", fmt::format("{}, where a fighter left without a spawn point starts,", Point(kLeftOverStart))});
  for (std::size_t g = 0; g < a.mobGroups.size(); ++g) {
    const MobGroupSpec& group = a.mobGroups[g];
    for (std::size_t m = 0; m < group.mobs.size(); ++m) {
      spots.push_back({group.MobPosition(m),
                       group.mobs[m].offset ? fmt::format("$.mobGroups[{}].mobs[{}].offset", g, m)
                                            : fmt::format("$.mobGroups[{}].mobs[{}]", g, m),
                       "a mob's home"});
    }
  }
  return spots;
}

std::string CheckObstacles(const ArenaData& a, const std::vector<Spot>& spots, float headroom) {
  for (std::size_t k = 0; k < a.obstacles.size(); ++k) {
    const ObstacleSpec& o = a.obstacles[k];
    const engine::NavBox box = ArenaNav::BlockingBox(o);
    for (const Spot& s : spots) {
      if (!Blocks(box, s.position, headroom)) continue;
      return fmt::format("{}: at {}: expected {} outside the obstacles, found {} inside $.obstacles[{}] (a {} of {} at {})",
                         a.file, s.path, s.what, Point(s.position), k, o.kind, Point(o.size), Point(o.position));
    }
  }
  return {};
}

}  // namespace

std::string ArenaPlayability::Check(const ArenaData& a) {
  if (std::string e = CheckSpawnSharing(a); !e.empty()) return e;
  const engine::NavBakeSettings settings;  // as the scene bakes it
  const std::vector<Spot> spots = Spots(a);
  if (std::string e = CheckObstacles(a, spots, settings.agentHeight); !e.empty()) return e;

  engine::NavMesh mesh;
  std::string whyNot;
  if (!mesh.Bake(ArenaNav::BuildInput(a), settings, &whyNot)) {
    return fmt::format("{}: at $.ground: expected ground to walk on once the water, the rim and the obstacles are "
                       "taken out, found none ({})",
                       a.file, whyNot);
  }
  // The ground is flat at y = 0: heights do not count.
  auto onGround = [](const glm::vec3& p) { return glm::vec3(p.x, 0.0f, p.z); };
  std::vector<int> islands;
  for (const Spot& s : spots) {
    const std::optional<int> island = mesh.IslandOf(onGround(s.position), kWalkableReach);
    if (!island) {
      const auto nearest = mesh.SamplePosition(onGround(s.position), 2.0f * (std::abs(a.groundSize.x) + std::abs(a.groundSize.y)));
      const std::string far = nearest ? fmt::format("{} m from the nearest", Across(*nearest, s.position)) : "far from any";
      return fmt::format("{}: at {}: expected {} on walkable ground (within {} m of where fighters can walk), found {}, "
                         "{} walkable ground",
                         a.file, s.path, s.what, kWalkableReach, Point(s.position), far);
    }
    islands.push_back(*island);
  }
  if (spots.empty()) return {};
  // The piece of ground most of them stand on is the arena; the first one elsewhere is cut off.
  std::map<int, std::size_t> count;
  for (int i : islands) ++count[i];
  const int main = std::max_element(count.begin(), count.end(), [](const auto& x, const auto& y) {
                     return x.second < y.second;
                   })->first;
  const std::size_t reference = static_cast<std::size_t>(std::find(islands.begin(), islands.end(), main) - islands.begin());
  for (std::size_t i = 0; i < spots.size(); ++i) {
    if (islands[i] == main) continue;
    const Spot& s = spots[i];
    const Spot& r = spots[reference];
    return fmt::format("{}: at {}: expected {} on ground that can be walked to from {} {}, found {} on a piece of ground "
                       "cut off from it",
                       a.file, s.path, s.what, r.path, Point(r.position), Point(s.position));
  }
  return {};
}

}  // namespace game

/*
 * Runs an arena through a chain of tests and returns the first failure as a message, or an empty
 * string when none fails. Positions are tested first (spawn points, mobs, props, obstacles), then
 * the dry area against what the content needs, and finally the distance from spawn points to water
 * and stronger mobs. The helpers are pure functions of the arena data, working in the x/z plane
 * and ignoring height, so no state survives a call. Sizes are full extents about a centre, which
 * is why they are halved throughout, and the y of a ground or water size runs along world z.
 */
#include "game/arena/ArenaValidator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

namespace game {
namespace {

std::string Point(const glm::vec3& p) { return fmt::format("[{}, {}, {}]", p.x, p.y, p.z); }

bool OnGround(const ArenaData& a, const glm::vec3& p) {
  // The ground is centred on the origin and its edge counts as inside: a 40 by 30 ground accepts x
  // from -20 to 20 and z from -15 to 15.
  return std::abs(p.x) <= a.groundSize.x * 0.5f && std::abs(p.z) <= a.groundSize.y * 0.5f;
}

// The water rectangle that covers `p`, or -1.
int WaterAt(const ArenaData& a, const glm::vec3& p) {
  for (std::size_t i = 0; i < a.water.size(); ++i) {
    const WaterSpec& w = a.water[i];
    // A point exactly on the edge counts as covered, and where rectangles overlap the lowest index
    // is the one reported.
    if (std::abs(p.x - w.position.x) <= w.size.x * 0.5f && std::abs(p.z - w.position.z) <= w.size.y * 0.5f) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Ground minus the water lying on it (overlapping water counts twice: the estimate errs small).
float DryArea(const ArenaData& a) {
  const float halfX = a.groundSize.x * 0.5f, halfZ = a.groundSize.y * 0.5f;
  float wet = 0.0f;
  for (const WaterSpec& w : a.water) {
    // Water is clipped to the ground, so only the part lying on it is subtracted. On a ground 20
    // wide, water 4 wide centred at x = 9 spans 7 to 11 and is cut to 7 to 10.
    const float x0 = std::max(-halfX, w.position.x - w.size.x * 0.5f);
    const float x1 = std::min(halfX, w.position.x + w.size.x * 0.5f);
    const float z0 = std::max(-halfZ, w.position.z - w.size.y * 0.5f);
    const float z1 = std::min(halfZ, w.position.z + w.size.y * 0.5f);
    // Water wholly off the ground gives a reversed span. Both spans must be positive, or two
    // negative ones would multiply into a positive area.
    if (x1 > x0 && z1 > z0) wet += (x1 - x0) * (z1 - z0);
  }
  // Overlapping rectangles can add up to more than the whole ground, so the result is held at
  // zero.
  return std::max(0.0f, a.groundSize.x * a.groundSize.y - wet);
}

// Metres from `p` to the nearest edge of water rectangle `w` (0 inside it).
float DistanceToWater(const WaterSpec& w, const glm::vec3& p) {
  // Each axis gives the overshoot past the rectangle's side, or 0 within it. For water 6 by 6, a
  // point 7 along x and 6 along z from its centre overshoots by 4 and 3, so it is 5 m away.
  const float dx = std::max(0.0f, std::abs(p.x - w.position.x) - w.size.x * 0.5f);
  const float dz = std::max(0.0f, std::abs(p.z - w.position.z) - w.size.y * 0.5f);
  return std::sqrt(dx * dx + dz * dz);
}

// How far from its spot a mob can first notice a fighter: it wanders its patrol range and
// notices within its detection range, never farther than its leash.
float MobReach(const MobSpec& m) { return m.patrolRange + std::min(m.detectionRange, m.returnRange); }

// Used for message text only; the comparisons work on the unrounded distances.
std::string Metres(float v) { return fmt::format("{:.1f}", v); }

// The spawn points' fair start: away from the water, out of reach of mobs above level 1.
std::string CheckSpawnClearance(const ArenaData& a) {
  for (std::size_t i = 0; i < a.spawnPoints.size(); ++i) {
    const glm::vec3& p = a.spawnPoints[i];
    for (std::size_t k = 0; k < a.water.size(); ++k) {
      const WaterSpec& w = a.water[k];
      const float d = DistanceToWater(w, p);
      // A spawn point exactly at the clearance passes.
      if (d < ArenaValidator::kSpawnWaterClearance) {
        return fmt::format(
            "{}: at $.spawnPoints[{}]: expected a spawn point at least {} m from the water, found {} {} m from $.water[{}] "
            "(x {} to {}, z {} to {})",
            a.file, i, ArenaValidator::kSpawnWaterClearance, Point(p), Metres(d), k, w.position.x - w.size.x * 0.5f,
            w.position.x + w.size.x * 0.5f, w.position.z - w.size.y * 0.5f, w.position.z + w.size.y * 0.5f);
      }
    }
    for (std::size_t g = 0; g < a.mobGroups.size(); ++g) {
      const MobGroupSpec& group = a.mobGroups[g];
      for (std::size_t m = 0; m < group.mobs.size(); ++m) {
        const MobSpec& mob = group.mobs[m];
        if (mob.level <= 1) continue;
        const glm::vec3 at = group.MobPosition(m);
        const float d = std::hypot(p.x - at.x, p.z - at.z);
        const float reach = MobReach(mob);
        // With patrol 4, detection 10 and leash 8 the reach is 4 + 8 = 12, so a spawn point closer
        // than 14 m to the mob's spot is refused.
        if (d < reach + ArenaValidator::kSpawnMobMargin) {
          return fmt::format(
              "{}: at $.spawnPoints[{}]: expected a spawn point out of reach of mobs above level 1 (at least {} m beyond "
              "where they notice a fighter), found {} {} m from $.mobGroups[{}].mobs[{}] (\"{}\", level {}, notices a "
              "fighter within {} m of {})",
              a.file, i, ArenaValidator::kSpawnMobMargin, Point(p), Metres(d), g, m, group.name, mob.level, Metres(reach),
              Point(at));
        }
      }
    }
  }
  return {};
}

}  // namespace

std::string ArenaValidator::Check(const ArenaData& a) {
  // Built once because the start positions and the obstacles share this wording.
  const std::string ground =
      fmt::format("on the ground (x and z within {} and {})", a.groundSize.x * 0.5f, a.groundSize.y * 0.5f);
  // Where something starts: on the ground, out of the water.
  auto placed = [&](const glm::vec3& p, const std::string& path, const char* what) -> std::string {
    // The ground test comes before the water test, so a point in water that spills past the rim is
    // reported as off the ground.
    if (!OnGround(a, p)) return fmt::format("{}: at {}: expected {} {}, found {}", a.file, path, what, ground, Point(p));
    // Index 0 is a valid rectangle, so the test has to be >= 0.
    if (const int w = WaterAt(a, p); w >= 0) {
      const WaterSpec& water = a.water[static_cast<std::size_t>(w)];
      return fmt::format("{}: at {}: expected {} out of the water, found {} inside $.water[{}] (x {} to {}, z {} to {})",
                         a.file, path, what, Point(p), w, water.position.x - water.size.x * 0.5f,
                         water.position.x + water.size.x * 0.5f, water.position.z - water.size.y * 0.5f,
                         water.position.z + water.size.y * 0.5f);
    }
    return {};
  };
  for (std::size_t i = 0; i < a.spawnPoints.size(); ++i) {
    if (auto e = placed(a.spawnPoints[i], fmt::format("$.spawnPoints[{}]", i), "a spawn point"); !e.empty()) return e;
  }
  std::size_t mobs = 0;
  for (std::size_t g = 0; g < a.mobGroups.size(); ++g) {
    const MobGroupSpec& group = a.mobGroups[g];
    for (std::size_t m = 0; m < group.mobs.size(); ++m) {
      // The path names the offset only when the mob has one; otherwise it stops at the mob's
      // entry, so the message never points at an absent key.
      const std::string path = group.mobs[m].offset ? fmt::format("$.mobGroups[{}].mobs[{}].offset", g, m)
                                                    : fmt::format("$.mobGroups[{}].mobs[{}]", g, m);
      if (auto e = placed(group.MobPosition(m), path, "a mob"); !e.empty()) return e;
    }
    mobs += group.mobs.size();
  }
  for (std::size_t i = 0; i < a.props.size(); ++i) {
    if (auto e = placed(a.props[i].position, fmt::format("$.props[{}].position", i), "a prop"); !e.empty()) return e;
  }
  for (std::size_t i = 0; i < a.obstacles.size(); ++i) {
    // Only the obstacle's position is tested, not its footprint, and standing in water is allowed
    // here, unlike for the starts above.
    if (!OnGround(a, a.obstacles[i].position)) {
      return fmt::format("{}: at $.obstacles[{}].position: expected an obstacle {}, found {}", a.file, i, ground,
                         Point(a.obstacles[i].position));
    }
  }
  // One fighter is counted on top of the rivals, so an arena without rivals still needs room for
  // one.
  const std::size_t fighters = 1 + a.rivals.size();
  // With 3 rivals, 10 mobs and 5 props this is 9 * 14 + 2 * 5 = 136 m².
  const float needed = kAreaPerFighter * static_cast<float>(fighters + mobs) +
                       kAreaPerProp * static_cast<float>(a.props.size());
  const float dry = DryArea(a);
  if (dry < needed) {
    return fmt::format(
        "{}: at $.ground.size: the ground is too small for its content: {} m² of dry ground for {} fighters, {} mobs "
        "and {} props, which need at least {} m² ({} m² each fighter or mob, {} m² each prop), found [{}, {}]",
        a.file, dry, fighters, mobs, a.props.size(), needed, kAreaPerFighter, kAreaPerProp, a.groundSize.x,
        a.groundSize.y);
  }
  return CheckSpawnClearance(a);
}

}  // namespace game

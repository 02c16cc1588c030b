/*
 * Gathers the bake input from arena data: the whole ground goes in first, then water, the rim and
 * obstacles are added on top.
 */
#include "game/arena/ArenaNav.h"

#include "game/arena/ArenaEdges.h"

namespace game {

glm::vec3 ArenaNav::BlockingSize(const ObstacleSpec& o) {
  // A tree sized 2 by 5 by 2 blocks 0.9 by 5 by 0.9.
  if (o.kind == "tree") return {o.size.x * 0.45f, o.size.y, o.size.z * 0.45f};
  return o.size;
}

engine::NavBox ArenaNav::BlockingBox(const ObstacleSpec& o) {
  const glm::vec3 size = BlockingSize(o);
  // The obstacle's position marks its base, so the centre sits half a height above it.
  return {o.position + glm::vec3(0.0f, size.y * 0.5f, 0.0f), size * 0.5f, glm::radians(o.yaw)};
}

engine::NavMeshBuildInput ArenaNav::BuildInput(const ArenaData& arena) {
  engine::NavMeshBuildInput nav;
  nav.AddRectangle(glm::vec3(0.0f), arena.groundSize);
  for (const WaterSpec& w : arena.water) {
    nav.AddCarveBox(w.position, glm::vec3(w.size.x * 0.5f, 1.0f, w.size.y * 0.5f));
  }
  ArenaEdges::AddToNav(arena, nav);  // water or a wall all round: nothing leaves the ground
  for (const ObstacleSpec& o : arena.obstacles) nav.obstacles.push_back(BlockingBox(o));
  return nav;
}

}  // namespace game

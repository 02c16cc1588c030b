#pragma once

#include <memory>
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaData.h"

namespace game {

/// Builds the arena's monsters: the mob template (eight looks under the first child, a body on
/// "Damageable" that swords hit, a navigation agent, the area marker, the respawn effect and
/// the muzzle of ranged mobs), the homing projectile and whole groups.
class MobFactory {
 public:
  /// The looks' animation: the creature states with a one-second "Attack" whose "Hit" event,
  /// halfway through, is the moment a blow lands (so a mob in reach attacks about once a second).
  static std::shared_ptr<const engine::AnimatorController> Controller();
  /// A mob with `authored`'s stats, its object called `name`; facing +z, standing on the origin.
  static engine::Template MobTemplate(const MobSpec& authored, std::string name);
  /// A ranged mob's shot with its burst (which removes itself 1 s after the hit).
  static engine::Template ProjectileTemplate();
  /// A group: a root at the centre carrying MobGroup, its mobs below it, each facing the arena's
  /// middle. Mobs without an offset stand evenly on the group's circle.
  static engine::GameObject& BuildGroup(engine::Scene& scene, const MobGroupSpec& group);
};

}  // namespace game

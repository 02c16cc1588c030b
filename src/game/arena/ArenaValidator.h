#pragma once

#include <string>

#include "game/arena/ArenaData.h"

namespace game {

/// Checks an arena whose values are each in range can also be played: every fighter, mob and
/// prop starts on the ground and out of the water, and the dry ground has room for all of them.
/// A fighter spawned in water or off the ground would never take part; a crowded ground leaves
/// fighters stuck until the timer runs out.
///
/// A spawn point is also where a newcomer starts their first match, so it must be a fair start:
/// a few strides from any water, and out of reach of every mob above level 1 (the ones a hero of
/// level 1 cannot take on). Level 1 mobs may stand near: they are the newcomer's first prey.
class ArenaValidator {
 public:
  /// Metres a spawn point keeps from any water's edge: a second's walk at the default speed.
  static constexpr float kSpawnWaterClearance = 5.0f;
  /// Metres a spawn point keeps beyond where a mob above level 1 can first notice a fighter
  /// (its patrol range plus its detection range, or its leash when that is shorter).
  static constexpr float kSpawnMobMargin = 2.0f;

  /// Square metres of dry ground each fighter and each mob needs to move and fight.
  static constexpr float kAreaPerFighter = 9.0f;
  /// Square metres of dry ground each prop takes.
  static constexpr float kAreaPerProp = 2.0f;

  /// The first problem as "<file>: at <JSON path>: <reason>, found <value>", or "" when playable.
  static std::string Check(const ArenaData& arena);
};

}  // namespace game

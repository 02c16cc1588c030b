#pragma once

#include <string>

#include "game/arena/ArenaData.h"

namespace game {

/// Checks an arena whose values are each in range can also be played: every fighter, mob and
/// prop starts on the ground and out of the water, and the dry ground has room for all of them.
/// A fighter spawned in water or off the ground would never take part; a crowded ground leaves
/// fighters stuck until the timer runs out.
class ArenaValidator {
 public:
  /// Square metres of dry ground each fighter and each mob needs to move and fight.
  static constexpr float kAreaPerFighter = 9.0f;
  /// Square metres of dry ground each prop takes.
  static constexpr float kAreaPerProp = 2.0f;

  /// The first problem as "<file>: at <JSON path>: <reason>, found <value>", or "" when playable.
  static std::string Check(const ArenaData& arena);
};

}  // namespace game

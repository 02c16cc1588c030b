#pragma once

#include <vector>

namespace game {

/// The match's tuning tables, authored with the arena: sword damage by level, the experience
/// each level needs, the knockback speeds and the experience a kill pays. The fighters'
/// records and swords are handed these tables instead of looking them up.
struct MatchTables {
  /// The experience table fighters use before any arena hands theirs in.
  static const std::vector<int>& DefaultXpRequirements() {
    static const std::vector<int> table{0, 100, 250, 500, 800, 1200, 1700, 2300, 3000};
    return table;
  }

  std::vector<int> Damages{10, 20, 30, 40, 50, 60, 70, 80, 90};
  std::vector<int> XpRequirements = DefaultXpRequirements();
  float givinForce = 30.0f;  ///< Push speed of the struck character, divided by its level.
  float takenForce = 12.0f;  ///< Push speed of the striker.
  int killExp = 0;           ///< Experience paid for a character kill.
};

}  // namespace game

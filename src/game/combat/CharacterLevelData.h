#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "game/core/MatchTables.h"

namespace game {

/// A fighter's level and experience on the experience table. Each table entry is what a level
/// needs to reach the next one; the surplus of a gain is dropped, so one gain lifts one level.
/// The table is handed in (the match's XpRequirements); until then the shipped table applies.
class CharacterLevelData {
 public:
  CharacterLevelData(int startLevel, int startXpTotal,
                     const std::vector<int>& table = MatchTables::DefaultXpRequirements())
      : _level(startLevel), _xpTotal(startXpTotal), _table(&table) {}

  /// Reads levels from `table` from now on; it must outlive this record (the match's does).
  void UseTable(const std::vector<int>& table) { _table = &table; }
  [[nodiscard]] const std::vector<int>& Table() const { return *_table; }

  [[nodiscard]] int Level() const { return _level; }
  [[nodiscard]] int XpTotal() const { return _xpTotal; }
  [[nodiscard]] int XpCurrentLevel() const { return _xpCurrentLevel; }

  [[nodiscard]] int MaxLevel() const;
  [[nodiscard]] int LastLevelXpRequirement() const;
  [[nodiscard]] int XpToNextLevel() const { return GetXpRequirement(_level); }
  /// XpTotal / LastLevelXpRequirement, not clamped (it passes 1 before the last level).
  [[nodiscard]] float XpProgressToLastLevel() const;

  /// Adds experience below the top level; at the top level only OnMaxLevelReached is raised.
  void GainExperience(int amount);

  engine::Event<int> OnLevelUp;
  engine::Event<> OnXpGained;
  engine::Event<> OnMaxLevelReached;

 private:
  [[nodiscard]] int GetXpRequirement(int level) const;
  void LevelUp();

  int _level = 1;
  int _xpTotal = 0;
  int _xpCurrentLevel = 0;
  const std::vector<int>* _table;
};

}  // namespace game

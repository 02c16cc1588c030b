/*
 * Counts experience both in total and within the level, and raises the events that listeners such
 * as the sword follow. A gain reports OnXpGained before a possible OnLevelUp.
 */
#include "game/combat/CharacterLevelData.h"

#include <algorithm>


namespace game {

int CharacterLevelData::GetXpRequirement(int level) const {
  const auto& table = Table();
  if (table.empty()) return 0;
  // The level itself is the index, held inside the table: with 6 entries, level 9 reads entry 5.
  int index = std::clamp(level, 0, static_cast<int>(table.size()) - 1);
  return table[static_cast<std::size_t>(index)];
}

int CharacterLevelData::MaxLevel() const { return static_cast<int>(Table().size()) - 1; }

int CharacterLevelData::LastLevelXpRequirement() const {
  const auto& table = Table();
  return table.empty() ? 0 : table.back();
}

float CharacterLevelData::XpProgressToLastLevel() const {
  return static_cast<float>(_xpTotal) / static_cast<float>(LastLevelXpRequirement());
}

void CharacterLevelData::GainExperience(int amount) {
  if (_level < MaxLevel()) {
    _xpTotal += amount;
    _xpCurrentLevel += amount;
    OnXpGained.Invoke();
    // With 10 required, 8 held and 5 gained, the total rises by 5 and the level count restarts at
    // 0.
    if (_xpCurrentLevel >= GetXpRequirement(_level)) {
      _xpCurrentLevel = 0;
      LevelUp();
    }
  } else {
    OnMaxLevelReached.Invoke();
  }
}

void CharacterLevelData::LevelUp() {
  ++_level;
  OnLevelUp.Invoke(_level);
  if (_level == MaxLevel()) OnMaxLevelReached.Invoke();
}

}  // namespace game

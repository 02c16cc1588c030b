#pragma once

#include "engine/core/Object.h"

namespace engine {
class Transform;
}

namespace game {

class Character;
class HealthData;
class CharacterLevelData;

/// A fighter others can target and compare: the hero, the rivals and the mobs.
class ICharacter {
 public:
  virtual ~ICharacter() = default;
  /// Where the fighter is.
  virtual engine::Transform& CharacterTransform() = 0;
  virtual HealthData& GetHealthData() = 0;
  virtual CharacterLevelData& LevelData() = 0;
  /// Damage of one of its hits.
  virtual int Damage() const = 0;
  virtual bool IsDead() const = 0;
  /// Life token of the component behind the fighter, so lists of fighters can hold safe handles.
  virtual const engine::LifeToken& FighterToken() const = 0;
};

/// A character seen as a fighter, for the rules, which name the character type only by its
/// declaration (defined with Character).
ICharacter& AsFighter(Character& character);

}  // namespace game

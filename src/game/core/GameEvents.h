#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/EventLog.h"

namespace game {

class Character;
class CharacterLevelData;
class Mob;
class SliceableObject;

/// Helpers that write the game's events in one shape: entities as {id, kind, name},
/// vectors as [x, y, z]. The entity of each fighter kind is written next to that kind
/// (Character.cpp, Mob.cpp, SliceableObject.cpp), so this floor needs none of them.
namespace GameEvents {

engine::EventLog::Fields Entity(int id, const char* kind, const std::string& name);
engine::EventLog::Fields Entity(const Character& character);
engine::EventLog::Fields Entity(const Mob& mob);
engine::EventLog::Fields Entity(const SliceableObject& prop);
engine::EventLog::Fields Vec(const glm::vec3& v);
/// Credits `amount` to `level` and writes the `xp` line for `who` (amount 0 at the top level).
void CreditExperience(engine::EventLog& log, CharacterLevelData& level, const engine::EventLog::Fields& who, int amount);
/// Credits `amount` to `character`'s level record and logs the gain (0 at the top level).
void GrantExperience(Character& character, int amount);

}  // namespace GameEvents
}  // namespace game

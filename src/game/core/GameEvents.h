#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/EventLog.h"

namespace game {

class Character;
class Mob;
class SliceableObject;

/// Helpers that write the game's events in one shape: entities as {id, kind, name},
/// vectors as [x, y, z].
namespace GameEvents {

engine::EventLog::Fields Entity(const Character& character);
engine::EventLog::Fields Entity(const Mob& mob);
engine::EventLog::Fields Entity(const SliceableObject& prop);
engine::EventLog::Fields Vec(const glm::vec3& v);
/// Credits `amount` to `character`'s level record and logs the gain (0 at the top level).
void GrantExperience(Character& character, int amount);

}  // namespace GameEvents
}  // namespace game

#pragma once

#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"

namespace engine {
class Scene;
}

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
/// Credits `amount` to `level`, writes the `xp` line for `who` (amount 0 at the top level) and
/// raises MatchEvents::OnExperienceCredited for `character`.
void CreditExperience(engine::Scene& scene, CharacterLevelData& level, const engine::EventLog::Fields& who, int amount,
                      Character* character = nullptr);
/// Writes the `level_up` line for `who` and raises MatchEvents::OnLevelUp for `character`.
void RecordLevelUp(engine::Scene& scene, const engine::EventLog::Fields& who, int level, Character* character = nullptr);
/// Writes the `prop_broken` line (`by` null when nobody is known) and raises MatchEvents::OnPropBroken.
void RecordPropBroken(engine::Scene& scene, const engine::EventLog::Fields& who, const engine::EventLog::Fields& by,
                      int reward, SliceableObject* prop = nullptr, Character* breaker = nullptr);
/// Writes the `mob_died` line and raises MatchEvents::OnMobDied.
void RecordMobDied(engine::Scene& scene, const engine::EventLog::Fields& who, const engine::EventLog::Fields& killer,
                   int reward, Mob* mob = nullptr, Character* killerCharacter = nullptr);
/// Credits `amount` to `character`'s level record and logs the gain (0 at the top level).
void GrantExperience(Character& character, int amount);

}  // namespace GameEvents
}  // namespace game

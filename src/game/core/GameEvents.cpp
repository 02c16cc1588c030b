#include "game/core/GameEvents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/Character.h"
#include "game/mobs/Mob.h"
#include "game/props/SliceableObject.h"

namespace game::GameEvents {

engine::EventLog::Fields Entity(const Character& character) {
  const std::string& name = character.characterName.empty() ? character.gameObject().name() : character.characterName;
  return {{"id", character.gameObject().GetInstanceID()}, {"kind", character.KindName()}, {"name", name}};
}

engine::EventLog::Fields Entity(const Mob& mob) {
  return {{"id", mob.gameObject().GetInstanceID()}, {"kind", "mob"}, {"name", mob.gameObject().name()}};
}

engine::EventLog::Fields Entity(const SliceableObject& prop) {
  return {{"id", prop.gameObject().GetInstanceID()}, {"kind", "prop"}, {"name", prop.gameObject().name()}};
}

engine::EventLog::Fields Vec(const glm::vec3& v) {
  auto r = [](float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; };
  return engine::EventLog::Fields::array({r(v.x), r(v.y), r(v.z)});
}

void GrantExperience(Character& character, int amount) {
  CharacterLevelData& level = character.LevelData();
  const int before = level.XpTotal();
  level.GainExperience(amount);
  character.scene().events().Emit("xp", engine::EventLog::Fields{{"who", Entity(character)},
                                                                 {"amount", level.XpTotal() - before},
                                                                 {"xp_total", level.XpTotal()},
                                                                 {"level", level.Level()}});
}

}  // namespace game::GameEvents

/*
 * Turns things that happen in a match into log lines paired with typed notifications. Where a
 * function does both, the log line comes first and the MatchEvents event after it, so subscribers
 * run with the line already emitted. The event payloads are temporaries passed by const reference,
 * so a subscriber must copy whatever it wants to keep after Invoke returns.
 */
#include "game/core/GameEvents.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "game/combat/CharacterLevelData.h"
#include "game/core/MatchEvents.h"

namespace game::GameEvents {

engine::EventLog::Fields Entity(int id, const char* kind, const std::string& name) {
  return {{"id", id}, {"kind", kind}, {"name", name}};
}

engine::EventLog::Fields Vec(const glm::vec3& v) {
  // Widens to double before rounding to three decimals, so 1.23456 is logged as 1.235.
  auto r = [](float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; };
  return engine::EventLog::Fields::array({r(v.x), r(v.y), r(v.z)});
}

void CreditExperience(engine::Scene& scene, CharacterLevelData& level, const engine::EventLog::Fields& who, int amount,
                      Character* character) {
  // The credited amount is measured as the change in the total, because the record may add less
  // than was asked for.
  const int before = level.XpTotal();
  level.GainExperience(amount);
  const int credited = level.XpTotal() - before;
  // Skips building the fields when the log line is not wanted; the notification below is raised
  // either way.
  if (scene.events().wanted()) {
    scene.events().Emit("xp", engine::EventLog::Fields{
                                  {"who", who}, {"amount", credited}, {"xp_total", level.XpTotal()}, {"level", level.Level()}});
  }
  scene.GetSystem<MatchEvents>().OnExperienceCredited.Invoke(
      ExperienceCredited{character, credited, level.XpTotal(), level.Level()});
}

void RecordLevelUp(engine::Scene& scene, const engine::EventLog::Fields& who, int level, Character* character) {
  scene.events().Emit("level_up", engine::EventLog::Fields{{"who", who}, {"level", level}});
  scene.GetSystem<MatchEvents>().OnLevelUp.Invoke(LeveledUp{character, level});
}

void RecordPropBroken(engine::Scene& scene, const engine::EventLog::Fields& who, const engine::EventLog::Fields& by,
                      int reward, SliceableObject* prop, Character* breaker) {
  scene.events().Emit("prop_broken", engine::EventLog::Fields{{"who", who}, {"by", by}, {"reward", reward}});
  scene.GetSystem<MatchEvents>().OnPropBroken.Invoke(PropBroken{prop, breaker, reward});
}

void RecordMobDied(engine::Scene& scene, const engine::EventLog::Fields& who, const engine::EventLog::Fields& killer,
                   int reward, Mob* mob, Character* killerCharacter) {
  scene.events().Emit("mob_died", engine::EventLog::Fields{{"who", who}, {"killer", killer}, {"reward", reward}});
  scene.GetSystem<MatchEvents>().OnMobDied.Invoke(MobDied{mob, killerCharacter, reward});
}

}  // namespace game::GameEvents

#include "game/core/GameEvents.h"

#include <cmath>

#include "game/combat/CharacterLevelData.h"

namespace game::GameEvents {

engine::EventLog::Fields Entity(int id, const char* kind, const std::string& name) {
  return {{"id", id}, {"kind", kind}, {"name", name}};
}

engine::EventLog::Fields Vec(const glm::vec3& v) {
  auto r = [](float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; };
  return engine::EventLog::Fields::array({r(v.x), r(v.y), r(v.z)});
}

void CreditExperience(engine::EventLog& log, CharacterLevelData& level, const engine::EventLog::Fields& who, int amount) {
  const int before = level.XpTotal();
  level.GainExperience(amount);
  log.Emit("xp", engine::EventLog::Fields{
                     {"who", who}, {"amount", level.XpTotal() - before}, {"xp_total", level.XpTotal()}, {"level", level.Level()}});
}

}  // namespace game::GameEvents

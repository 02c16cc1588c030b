/*
 * Subtracts the damage first, then reports the hit to the log, the match and the victim, so
 * listeners already see the lowered health.
 */
#include "game/combat/Hit.h"

#include "engine/core/Scene.h"
#include "game/combat/HealthData.h"

namespace game {

int ApplyHit(engine::Scene& scene, const HitVictim& victim, const HitSource& by, int amount) {
  victim.health.CurrentHealth -= amount;
  // Copied before the listeners run, so the result tells what this hit left even if one of them
  // changes the health.
  const int health = victim.health.CurrentHealth;
  if (scene.events().wanted()) {
    scene.events().Emit("hit", engine::EventLog::Fields{{"attacker", by.attacker},
                                                        {"victim", victim.entity},
                                                        {"amount", amount},
                                                        {"health_after", health},
                                                        {"lethal", health <= 0},
                                                        {"source", by.source}});
  }
  // Compares the text; comparing the raw pointers would depend on where the literal is stored.
  const bool bySword = std::string_view(by.source) == "sword";
  scene.GetSystem<MatchEvents>().OnHitLanded.Invoke(
      HitLanded{victim.transform, victim.kind, by.heroStriking, bySword, amount});
  victim.onTakeDamage.Invoke();
  return health;
}

}  // namespace game

#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/core/EventLog.h"
#include "game/core/MatchEvents.h"

namespace engine {
class Scene;
class Transform;
}  // namespace engine

namespace game {

class HealthData;

/// Who dealt a hit, as the event log and the reacting floors see it.
struct HitSource {
  engine::EventLog::Fields attacker;  ///< The striker's entity, or null when nobody is known.
  const char* source = "sword";       ///< "sword", "melee" or "projectile".
  bool heroStriking = false;          ///< The hero dealt it (light haptic, camera shake).
};

/// The struck thing's side of a hit: a character, a mob or a prop piece.
struct HitVictim {
  HealthData& health;
  engine::Transform& transform;       ///< Where the damage number rises from.
  engine::EventLog::Fields entity;    ///< The victim as the event log names it.
  HitVictimKind kind;
  engine::Event<>& onTakeDamage;      ///< The victim's OnTakeDamage.
};

/// Applies one accepted hit to anything damageable, the same way for every kind: lowers the
/// health by `amount`, writes the `hit` line, raises MatchEvents::OnHitLanded (the damage
/// number, the vignette and the haptics react) and then the victim's OnTakeDamage (its bar,
/// its regeneration). Returns the health left: 0 or below means the hit was lethal. What is
/// particular to a kind stays with its TakeDamage around this call: which hits are ignored,
/// the striker's notification, flashes, sounds, knockback, death and rewards.
int ApplyHit(engine::Scene& scene, const HitVictim& victim, const HitSource& by, int amount);

}  // namespace game

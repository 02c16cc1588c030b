/*
 * Lists its owner as a threat with the characters that enter its volume and removes it when they
 * leave. The entry goes into the other character's list, not the owner's, and those lists are what
 * a rival's decision reads. FixedUpdate resizes the volume as experience grows.
 */
#include "game/characters/ThreatTrigger.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/characters/Character.h"
#include "game/core/SceneErrors.h"

namespace game {
namespace {

// Null for anything not tagged "Player", without a Character, or the owner itself.
Character* OtherCharacter(engine::Collider& other, const Character* owner) {
  if (!other.gameObject().CompareTag("Player")) return nullptr;
  Character* c = other.gameObject().GetComponent<Character>();
  return c != owner ? c : nullptr;
}

}  // namespace

void ThreatTrigger::FixedUpdate() {
  Character* owner = character.Get();
  if (!owner) {
    ReportSceneError(*this, "ThreatTrigger", "has no owning Character: it lists nobody");
    return;
  }
  const float p = owner->LevelData().XpProgressToLastLevel();
  // Progress 0.5 gives scale 10, and 1 or more gives 13. A NaN from 0 / 0 fails the comparison and
  // falls back to 7.
  const float s = p >= 0.0f ? 7.0f + 6.0f * std::min(p, 1.0f) : 7.0f;
  if (transform().localScale() != glm::vec3(s)) transform().SetLocalScale(glm::vec3(s));
}

void ThreatTrigger::OnTriggerEnter(engine::Collider& other) {
  Character* owner = character.Get();
  if (!owner) {
    ReportSceneError(*this, "ThreatTrigger", "has no owning Character: it lists nobody");
    return;
  }
  if (owner->IsDead()) return;
  if (Character* c = OtherCharacter(other, owner)) c->possibleThreats.emplace_back(owner, owner->lifeToken());
}

void ThreatTrigger::OnTriggerExit(engine::Collider& other) {
  Character* owner = character.Get();
  if (!owner) {
    ReportSceneError(*this, "ThreatTrigger", "has no owning Character: it lists nobody");
    return;
  }
  // Unlike on entry, a dead owner is not skipped, so its entry is still removed.
  if (Character* c = OtherCharacter(other, owner)) {
    auto& list = c->possibleThreats;
    auto it = std::find_if(list.begin(), list.end(), [owner](const engine::Ref<ICharacter>& t) { return t.Get() == owner; });
    if (it != list.end()) list.erase(it);
  }
}

}  // namespace game

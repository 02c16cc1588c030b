// A rival's decision of one physics step: chase, flee, hunt a mob or patrol.
#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/ProximityIndex.h"
#include "game/core/SceneErrors.h"
#include "game/mobs/Mob.h"

namespace game {
namespace {

// A target that moved less than this keeps the path the rival has (metres).
constexpr float kDestinationTolerance = 0.25f;

// The shared interface offers no position of its own, so it is read through the fighter's
// transform.
glm::vec3 PositionOf(ICharacter& c) { return c.CharacterTransform().position(); }

}  // namespace

bool Character::IsLow(const HealthData& health) {
  // Single precision on purpose: 0.3f * 100 lies just above 30, so 30 of 100 counts as low.
  const float threshold = static_cast<float>(health.MaxHealth) * 0.3f;
  // The comparison is strict: 31 of 100 is not low, and neither is a record holding 0 of 0.
  return threshold > static_cast<float>(health.CurrentHealth);
}

// Does nothing without an enabled agent, so callers need not check for one.
void Character::SetAgentDestination(glm::vec3 destination) {
  // Asked every physics step, mostly for the point it already heads to: a new path only for a move.
  if (_agent && _agent->enabled()) _agent->SetDestinationIfMoved(destination, kDestinationTolerance);
}

// Forgets the current target once it is dead, whether fighter or mob. A living or absent target
// leaves everything as it is, endAction included.
void Character::CheckAndClearTargetIfDead(const std::function<void()>& endAction) {
  ICharacter* target = _currentTarget.Get();
  if (!target || !target->IsDead()) return;
  // The raw pointer stays usable for this comparison. A target that was never listed, such as a
  // mob, is simply not found and the list is left alone.
  auto it = std::find_if(possibleThreats.begin(), possibleThreats.end(),
                         [target](const engine::Ref<ICharacter>& t) { return t.Get() == target; });
  if (it != possibleThreats.end()) possibleThreats.erase(it);
  _currentTarget.Reset();
  // Runs with the target already cleared; an empty function is accepted and skipped.
  if (endAction) endAction();
  if (rivalState == RivalState::HuntingMob) rivalState = RivalState::Idle;
}

bool Character::IsThreatNearby() const { return !possibleThreats.empty(); }

// Returns the closest living threat whose damage is at least this fighter's current health, or
// null. At 20 health a threat dealing 20 qualifies and one dealing 19 does not.
ICharacter* Character::CanPossibleThreatsOneShot() {
  const glm::vec3 self = transform().position();
  ICharacter* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (auto& ref : possibleThreats) {
    ICharacter* t = ref.Get();
    if (!t || t->Damage() < _healthData.CurrentHealth || t->IsDead()) continue;
    const float d = glm::distance(self, PositionOf(*t));
    // Strictly closer, so of two equally distant threats the one listed first wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  return best;
}

// The same search without the damage test: whenever CanPossibleThreatsOneShot finds someone, this
// finds someone too, though perhaps a different, closer fighter.
ICharacter* Character::FindClosestThreat() {
  const glm::vec3 self = transform().position();
  ICharacter* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (auto& ref : possibleThreats) {
    ICharacter* t = ref.Get();
    if (!t || t->IsDead()) continue;
    const float d = glm::distance(self, PositionOf(*t));
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  return best;
}

Mob* Character::FindClosestValidMob() {
  // Any distance: the closest living mob at most one level above this fighter.
  const int maxLevel = _levelData.Level() + 1;
  // A level 3 fighter accepts mobs up to level 4. The result is null when no mob passes the
  // filter.
  return scene().GetSystem<ProximityIndex<Mob>>().Nearest(
      Manager().mobs, transform().position(), std::numeric_limits<float>::infinity(),
      [maxLevel](Mob& m, float) { return !(m.LevelData().Level() > maxLevel) && !m.IsDead(); });
}

// Only records mode and target; the path follows when EvaluateSituation carries on with the chase
// in the next step. The threat must not be null, as its token is read here.
void Character::StartChasing(ICharacter* threat) {
  rivalState = RivalState::Chasing;
  _currentTarget = engine::Ref<ICharacter>(threat, threat->FighterToken());
}

void Character::StopChasing() {
  // Only a chase is turned into Idle, so a call in another mode keeps that mode, but the target is
  // dropped either way.
  if (rivalState == RivalState::Chasing) rivalState = RivalState::Idle;
  _currentTarget.Reset();
}

// Draws a new flight time on each call. EvaluateSituation calls this in each step that has a
// one-hit killer nearby, so the flight cannot run out while that lasts. The threat must not be
// null.
void Character::StartFleeing(ICharacter* threat) {
  rivalState = RivalState::Fleeing;
  _currentFleeTime = random().Range(5.0f, 10.0f);
  _currentTarget = engine::Ref<ICharacter>(threat, threat->FighterToken());
}

void Character::StopFleeing() {
  if (rivalState == RivalState::Fleeing) rivalState = RivalState::Idle;
  _currentTarget.Reset();
}

// Runs in three stages: carry on with the chase or flight, measure the surroundings into a
// RivalView, then apply the intent. The order matters, because the first stage may end a mode and
// the decision must see the resulting state.
void Character::EvaluateSituation() {
  if (_isForcedDirection) return;
  const float step = time().fixedDeltaTime();

  // Carry on with the current mode.
  if (rivalState == RivalState::Chasing && _currentTarget) {
    SetAgentDestination(PositionOf(*_currentTarget));
    CheckAndClearTargetIfDead([this] { StopChasing(); });
  } else if (rivalState == RivalState::Fleeing && _currentTarget) {
    const glm::vec3 self = transform().position();
    const glm::vec3 away = self - PositionOf(*_currentTarget);
    const float len = glm::length(away);
    // Standing on the very same spot gives no direction; the zero vector then makes the rival's
    // own position the destination instead of dividing by zero.
    const glm::vec3 d = len > 0.00001f ? away / len : glm::vec3(0.0f);
    SetAgentDestination(self + d * _fleeDistance);
    _currentFleeTime -= step;
    if (_currentFleeTime <= 0.0f) {
      rivalState = RivalState::Idle;
      _currentTarget.Reset();
    }
    CheckAndClearTargetIfDead([this] { StopFleeing(); });
  }

  // Measure the others, decide, then act in the order the table gives.
  RivalView view;
  // Read after the stage above, so a chase whose target just died is judged as Idle.
  view.state = rivalState;
  view.selfLow = IsLow(_healthData);
  view.threatNearby = IsThreatNearby();
  ICharacter* killer = nullptr;
  ICharacter* closest = nullptr;
  Mob* mob = nullptr;
  if (view.threatNearby) {
    killer = CanPossibleThreatsOneShot();
    closest = FindClosestThreat();
    view.killerNearby = killer != nullptr;
    view.closestThreat = closest != nullptr;
    if (closest) {
      view.threatWeak = IsLow(closest->GetHealthData());
      // One of the three is enough: a level 2 rival with 50 health has the advantage over a level
      // 5 threat with 40.
      view.advantage = view.threatWeak || _levelData.Level() > closest->LevelData().Level() ||
                       _healthData.CurrentHealth > closest->GetHealthData().CurrentHealth;
    }
  } else if (!view.selfLow) {
    // Searched only when the answer can matter: with threats listed or low health no hunt is
    // decided.
    mob = FindClosestValidMob();
    view.mobInReach = mob != nullptr;
  }
  const RivalIntent intent = DecideRival(view);

  // The killer is not null here, since the intent is set only when killerNearby was.
  if (intent.fleeFromKiller) StartFleeing(killer);
  if (intent.endStep) return;
  // May replace the flight begun two lines up, when the rival is healthy and has the advantage
  // over the closest threat.
  if (intent.reaction == RivalReaction::Chase) StartChasing(closest);
  if (intent.reaction == RivalReaction::Flee) StartFleeing(closest);
  // Both calls clear the target, so this has to come before the hunt sets a new one.
  if (intent.dropFight) {
    StopFleeing();
    StopChasing();
  }
  if (intent.huntMob) {
    _currentTarget = engine::Ref<ICharacter>(mob, mob->lifeToken());
    // A patrolling rival walks to the mob without losing its patrol state, which keeps the timer
    // below running.
    if (rivalState != RivalState::Patrolling) rivalState = RivalState::HuntingMob;
    SetAgentDestination(mob->transform().position());
    CheckAndClearTargetIfDead({});
  }
  if (intent.startPatrol) StartPatrolling();
  // A chase or flight chosen above survives this: StopPatrolling changes only the Patrolling
  // state, and the path it resets is still the patrol's, as the new mode sets its own in the next
  // step.
  if (intent.stopPatrol) {
    StopPatrolling();
    return;
  }
  // Also true in the step that starts the patrol, so the fresh timer loses its first step at once.
  if (intent.keepPatrolling) {
    patrolTimer -= step;
    if (patrolTimer <= 0.0f) StopPatrolling();
    if (_agent && glm::distance(_agent->position(), _agent->destination()) <= 2.0f) PatrolRandomly();
  }
}

void Character::StartPatrolling() {
  rivalState = RivalState::Patrolling;
  patrolTimer = patrolDuration;
  PatrolRandomly();
}

void Character::StopPatrolling() {
  if (rivalState == RivalState::Patrolling) rivalState = RivalState::Idle;
  if (_agent && _agent->enabled()) _agent->ResetPath();
}

void Character::PatrolRandomly() {
  const glm::vec3 point = transform().position() + random().insideUnitSphere() * 20.0f;
  auto* nav = scene().FindSystem<engine::NavigationSystem>();
  if (!nav) {
    ReportSceneError(*this, "Character", "finds no navigation mesh to patrol on");
    return;
  }
  // The random point can lie above or below the ground, so the nearest place on the mesh is used.
  // Without a hit the rival keeps its present destination.
  if (auto hit = nav->SamplePosition(point, 20.0f)) SetAgentDestination(*hit);
}

}  // namespace game

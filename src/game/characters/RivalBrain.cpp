/*
 * Turns the measured facts into an intent through two branches, threats listed or none. Each
 * returns its own set of flags, so fighting and hunting or patrolling are not mixed in one step.
 */
#include "game/characters/RivalBrain.h"

namespace game {

RivalIntent DecideRival(const RivalView& view) {
  RivalIntent intent;
  const bool patrolling = view.state == RivalState::Patrolling;
  if (view.threatNearby) {
    intent.fleeFromKiller = view.killerNearby;
    // A killer counts as a flight already begun, so a low rival keeps running from the killer and
    // is not redirected to flee from the closest threat.
    const RivalState state = view.killerNearby ? RivalState::Fleeing : view.state;
    if (!view.closestThreat) {
      intent.endStep = true;
      return intent;
    }
    if (!view.selfLow && view.advantage) {
      if (state != RivalState::Chasing) intent.reaction = RivalReaction::Chase;
    } else if (view.selfLow && !view.threatWeak) {
      if (state != RivalState::Fleeing) intent.reaction = RivalReaction::Flee;
    }
    intent.stopPatrol = patrolling;
    return intent;
  }
  intent.dropFight = true;
  intent.huntMob = !view.selfLow && view.mobInReach;
  intent.startPatrol = view.selfLow && !patrolling;
  intent.keepPatrolling = patrolling || intent.startPatrol;
  return intent;
}

}  // namespace game

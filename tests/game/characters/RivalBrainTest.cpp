// The rival's decision table on its own: facts in, intent out, no arena.
#include <gtest/gtest.h>

#include "game/characters/RivalBrain.h"

namespace game {
namespace {

using S = RivalState;
using R = RivalReaction;

// Fills RivalIntent by position. Seven of the eight values are bool, so two swapped arguments
// would still compile and quietly change what a row expects; keep the order equal to the struct's.
RivalIntent Intent(bool fleeFromKiller, R reaction, bool endStep, bool dropFight, bool huntMob, bool startPatrol,
                   bool stopPatrol, bool keepPatrolling) {
  return RivalIntent{fleeFromKiller, reaction, endStep, dropFight, huntMob, startPatrol, stopPatrol, keepPatrolling};
}

// The rows fall into two groups. With a threat nearby the answer is a flight, a chase, an ended
// step or nothing, and dropFight stays false. Without one, dropFight is set in every row, and mob
// hunting or patrolling depends on selfLow, mobInReach and the current state.
TEST(RivalBrain, DecisionTable) {
  struct Case {
    const char* name;
    // The current state is part of the input because a chase, flight or patrol that is already
    // running must not be started again: Idle with an advantage gives Chase, Chasing with the same
    // facts gives None.
    RivalView view;
    // The flags are not exclusive. A healed rival still patrolling beside a mob expects huntMob
    // and keepPatrolling together, and a one-hit killer can give fleeFromKiller along with Chase.
    RivalIntent expected;
  };
  // view fields: state, selfLow, threatNearby, killerNearby, closestThreat, threatWeak, advantage, mobInReach
  const Case cases[] = {
      {"healthy with an advantage chases", {S::Idle, false, true, false, true, false, true, false},
       Intent(false, R::Chase, false, false, false, false, false, false)},
      {"an ongoing chase is not restarted", {S::Chasing, false, true, false, true, false, true, false},
       Intent(false, R::None, false, false, false, false, false, false)},
      {"no advantage: nothing changes", {S::Idle, false, true, false, true, false, false, false},
       Intent(false, R::None, false, false, false, false, false, false)},
      {"low against a strong threat flees", {S::Idle, true, true, false, true, false, false, false},
       Intent(false, R::Flee, false, false, false, false, false, false)},
      {"low against a weak threat stays", {S::Idle, true, true, false, true, true, true, false},
       Intent(false, R::None, false, false, false, false, false, false)},
      {"an ongoing flight is not restarted", {S::Fleeing, true, true, false, true, false, false, false},
       Intent(false, R::None, false, false, false, false, false, false)},
      {"a one-hit killer is fled first, then a chase may override",
       {S::Chasing, false, true, true, true, false, true, false},
       Intent(true, R::Chase, false, false, false, false, false, false)},
      {"a one-hit killer while low: the flight stands", {S::Idle, true, true, true, true, false, false, false},
       Intent(true, R::None, false, false, false, false, false, false)},
      {"only dead threats listed: the step ends", {S::Patrolling, true, true, false, false, false, false, false},
       Intent(false, R::None, true, false, false, false, false, false)},
      {"a threat ends a patrol after the reaction", {S::Patrolling, true, true, false, true, false, false, false},
       Intent(false, R::Flee, false, false, false, false, true, false)},
      {"alone and healthy hunts a mob in reach", {S::Idle, false, false, false, false, false, false, true},
       Intent(false, R::None, false, true, true, false, false, false)},
      {"alone and healthy, no mob: only drops the fight", {S::Chasing, false, false, false, false, false, false, false},
       Intent(false, R::None, false, true, false, false, false, false)},
      {"alone and low starts a patrol and ticks it", {S::Fleeing, true, false, false, false, false, false, true},
       Intent(false, R::None, false, true, false, true, false, true)},
      {"a patrol goes on once healed, beside a mob hunt", {S::Patrolling, false, false, false, false, false, false, true},
       Intent(false, R::None, false, true, true, false, false, true)},
      {"a low patrol is not restarted", {S::Patrolling, true, false, false, false, false, false, false},
       Intent(false, R::None, false, true, false, false, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is the sole argument, so a row needs no setup and its place in the table does not
    // matter.
    const RivalIntent got = DecideRival(c.view);
    // Fields are compared one at a time, so a failure names the exact flag, and the remaining
    // flags are still reported.
    EXPECT_EQ(got.fleeFromKiller, c.expected.fleeFromKiller);
    EXPECT_EQ(got.reaction, c.expected.reaction);
    EXPECT_EQ(got.endStep, c.expected.endStep);
    EXPECT_EQ(got.dropFight, c.expected.dropFight);
    EXPECT_EQ(got.huntMob, c.expected.huntMob);
    EXPECT_EQ(got.startPatrol, c.expected.startPatrol);
    EXPECT_EQ(got.stopPatrol, c.expected.stopPatrol);
    EXPECT_EQ(got.keepPatrolling, c.expected.keepPatrolling);
  }
}

}  // namespace
}  // namespace game

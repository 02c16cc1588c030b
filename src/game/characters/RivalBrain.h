#pragma once

namespace game {

/// What a rival is doing between physics steps. Hunting a mob lasts one step at a time (the
/// mob is picked again each step); a rival that finds a mob while patrolling keeps patrolling.
enum class RivalState { Idle = 0, Chasing = 1, Fleeing = 2, HuntingMob = 3, Patrolling = 4 };

/// What a rival's decision of one physics step looks at, already measured by the rival:
/// its state after carrying on with its chase or flight, and the facts about the others.
struct RivalView {
  RivalState state = RivalState::Idle;
  bool selfLow = false;        ///< Own health is low (Character::IsLow).
  bool threatNearby = false;   ///< Anyone is listed as a threat (dead ones too).
  bool killerNearby = false;   ///< A live threat whose hit would finish this rival.
  bool closestThreat = false;  ///< A live threat exists (the closest one is the one to judge).
  bool threatWeak = false;     ///< The closest threat's health is low.
  bool advantage = false;      ///< Threat weak, or lower level, or less health than this rival.
  bool mobInReach = false;     ///< A live mob at most one level above this rival.
};

/// What to do against the closest threat.
enum class RivalReaction { None, Chase, Flee };

/// The decision of one step, applied by the rival in this order.
struct RivalIntent {
  bool fleeFromKiller = false;  ///< First run from the threat that can finish us in one hit.
  RivalReaction reaction = RivalReaction::None;
  bool endStep = false;         ///< Threats listed but none alive: nothing more this step.
  bool dropFight = false;       ///< Nobody around: stop fleeing and chasing.
  bool huntMob = false;         ///< Walk to the closest mob in reach.
  bool startPatrol = false;     ///< Low and alone: wander while healing.
  bool stopPatrol = false;      ///< A threat came while patrolling: stop, nothing more this step.
  bool keepPatrolling = false;  ///< Tick the patrol timer; a new point when near the last one.

};

/// The rival's decision table as a pure function: no scene, no randomness, no side effects.
/// With threats around: flee from a one-hit killer, then chase the closest threat when healthy
/// with an advantage, or flee from it when low and it is not; without threats: drop the fight,
/// hunt a mob unless low, and patrol while low.
RivalIntent DecideRival(const RivalView& view);

}  // namespace game

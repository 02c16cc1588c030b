#pragma once

#include <memory>
#include <string_view>

#include "engine/anim/AnimatorController.h"

namespace engine {

/// Event of the creature Attack state at the moment the strike lands.
inline constexpr std::string_view kCreatureHitEvent = "Hit";
/// Event at the end of the creature Die state, once the body lies still.
inline constexpr std::string_view kCreatureDeadEvent = "Dead";
/// Float multiplier of the creature walk cycle's speed (1 = the stride the state was made for).
inline constexpr std::string_view kMoveSpeedParameter = "MoveSpeed";

/// Standing still: the body breathes up and down, the head looks around, the tail sways.
struct CreatureIdleSettings {
  float bobHeight = 0.015f;  ///< Metres.
  float headTurnDegrees = 12.0f;
  float tailSwayDegrees = 10.0f;
};

/// Walk cycle, one stride per pass: legs swing in diagonal pairs (left and right of a pair in
/// opposite phase, neighbouring pairs opposite too), the body bobs twice and rolls a little.
struct CreatureMoveSettings {
  float strideDegrees = 28.0f;  ///< Leg swing either side of straight down.
  float bobHeight = 0.03f;
  float rollDegrees = 3.0f;
  float headNodDegrees = 5.0f;
  float armSwingDegrees = 25.0f;
  float tailSwayDegrees = 15.0f;
};

/// Lunge: the body pulls back until `windUpEnd`, strikes forward until `strikeEnd` (head down,
/// arms swinging down from overhead), then settles back to rest by the end of the pass.
struct CreatureAttackSettings {
  float windUpEnd = 0.35f;       ///< Normalised time the wind-up peaks.
  float strikeEnd = 0.5f;        ///< Normalised time the strike is fully out.
  float windUpDistance = 0.08f;  ///< Metres back.
  float lungeDistance = 0.25f;   ///< Metres forward.
  float headDipDegrees = 25.0f;
  float armRaiseDegrees = 130.0f;
};

/// Collapse: over one pass the body rolls onto its side and sinks to the ground, legs fold and
/// the head droops; it then holds the last pose (the state does not loop).
struct CreatureDieSettings {
  float rollDegrees = 85.0f;
  float legFoldDegrees = 50.0f;
  float headDroopDegrees = 30.0f;
};

/// Pose functions of the creature states; they need a rig from BuildCreature and leave parts
/// the rig lacks alone. Each reads only the normalised time (PoseInputs::NormalizedTime).
PoseFunction CreatureIdlePose(const CreatureIdleSettings& settings = {});
PoseFunction CreatureMovePose(const CreatureMoveSettings& settings = {});
PoseFunction CreatureAttackPose(const CreatureAttackSettings& settings = {});
PoseFunction CreatureDiePose(const CreatureDieSettings& settings = {});

struct CreatureControllerSettings {
  float idleLength = 2.0f;    ///< Seconds per breath.
  float moveLength = 0.7f;    ///< Seconds per stride at MoveSpeed 1.
  float attackLength = 0.8f;  ///< Seconds from wind-up to rest.
  float dieLength = 1.0f;
  CreatureIdleSettings idle;
  CreatureMoveSettings move;
  CreatureAttackSettings attack;
  CreatureDieSettings die;
};

/// A controller for mobs. States: "Idle" (default), "Move" (speed × "MoveSpeed"), "Attack"
/// (once, "Hit" event at the end of the strike, back to Idle when done) and "Die" (once,
/// "Dead" event at its end). Triggers: "Move" and "Idle" switch between the first two,
/// "Attack" strikes from either, "Die" wins from any state.
std::shared_ptr<AnimatorController> MakeCreatureController(const CreatureControllerSettings& settings = {});

}  // namespace engine

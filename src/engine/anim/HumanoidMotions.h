#pragma once

#include <memory>
#include <string_view>

#include "engine/anim/AnimatorController.h"

namespace engine {

/// Float parameter of the humanoid controller: how fast the upper body spins, degrees/s.
/// Positive turns clockwise seen from above (forward swings towards the right).
inline constexpr std::string_view kRotationSpeedParameter = "RotationSpeed";
/// Trigger that sends a humanoid from Idle into Spin, and the one that brings it back.
inline constexpr std::string_view kStartTrigger = "Start";
inline constexpr std::string_view kStopTrigger = "Stop";

/// Standing idle: the chest rises and falls once per pass, the arms sway with it, the sword
/// rests in the right hand and the spine turns back to face forward if a spin left it turned.
struct HumanoidIdleSettings {
  float breathDegrees = 2.5f;  ///< Chest pitch at the top of a breath.
  float armSwayDegrees = 3.0f;
  float settleRate = 6.0f;  ///< 1/s; how quickly a turned spine comes back (exponential).
};

/// The spin: the spine turns about its up axis by RotationSpeed × speedScale degrees per
/// second of animator time, carrying arms, head and the sword pivot; the sword arm reaches
/// out to the pivot at the side, the legs keep their rest pose and the hips bob slightly.
struct HumanoidSpinSettings {
  float speedScale = 1.0f;
  float bobHeight = 0.02f;  ///< Metres the hips rise at the top of a bob.
  int bobsPerPass = 2;
  float swordArmDegrees = 90.0f;  ///< Right upper arm raised sideways (90 = horizontal).
  float freeArmDegrees = 35.0f;   ///< Left upper arm raised sideways for balance.
};

/// Pose function of the humanoid idle; needs a rig from BuildHumanoid.
PoseFunction HumanoidIdlePose(const HumanoidIdleSettings& settings = {});
/// Pose function of the humanoid spin; reads the float parameter "RotationSpeed".
PoseFunction HumanoidSpinPose(const HumanoidSpinSettings& settings = {});

struct HumanoidControllerSettings {
  float idleLength = 3.0f;       ///< Seconds per breath.
  float spinLength = 1.0f;       ///< Seconds per pass of the spin (its hip bob cycle).
  float rotationSpeed = 360.0f;  ///< Default of "RotationSpeed", degrees/s.
  HumanoidIdleSettings idle;
  HumanoidSpinSettings spin;
};

/// A controller for fighters: "Idle" (default) → trigger "Start" → "Spin" → trigger "Stop" →
/// "Idle", both looping, with the float "RotationSpeed".
std::shared_ptr<AnimatorController> MakeHumanoidController(const HumanoidControllerSettings& settings = {});

}  // namespace engine

#include "engine/anim/HumanoidMotions.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/anim/Animator.h"

namespace engine {
namespace {

const glm::vec3 kX{1, 0, 0};
const glm::vec3 kY{0, 1, 0};
const glm::vec3 kZ{0, 0, 1};

glm::quat Deg(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// Chest chain, neck, head and legs back to rest; the motions add their offsets after this.
void RestBody(const Skeleton& s) {
  for (HumanBone b : {HumanBone::Hips, HumanBone::Chest, HumanBone::UpperChest, HumanBone::Neck, HumanBone::Head,
                      HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot, HumanBone::RightUpperLeg,
                      HumanBone::RightLowerLeg, HumanBone::RightFoot, HumanBone::LeftHand, HumanBone::RightHand}) {
    s.PoseBone(b, glm::vec3(0.0f));
  }
}

}  // namespace

PoseFunction HumanoidIdlePose(const HumanoidIdleSettings& settings) {
  return [settings](Animator& animator, float normalizedTime, float deltaTime) {
    const Skeleton& s = animator.skeleton();
    RestBody(s);
    const float breath = std::sin(glm::two_pi<float>() * normalizedTime);

    if (Transform* spine = s.GetBone(HumanBone::Spine)) {
      const SkeletonBone* rest = s.Rest(s.HumanIndex(HumanBone::Spine));
      const float k = 1.0f - std::exp(-settings.settleRate * std::max(0.0f, deltaTime));
      spine->SetLocalPosition(rest->restPosition);
      spine->SetLocalRotation(glm::slerp(spine->localRotation(), rest->restRotation, k));
    }
    // Breathing in lifts the chest back a little; the head keeps looking level.
    s.PoseBone(HumanBone::Chest, glm::vec3(0.0f), Deg(-settings.breathDegrees * breath, kX));
    s.PoseBone(HumanBone::Head, glm::vec3(0.0f), Deg(settings.breathDegrees * breath, kX));

    const float sway = settings.armSwayDegrees * breath;
    s.PoseBone(HumanBone::LeftUpperArm, glm::vec3(0.0f), Deg(-6.0f - sway, kZ) * Deg(-5.0f, kX));
    s.PoseBone(HumanBone::LeftLowerArm, glm::vec3(0.0f), Deg(-12.0f, kX));
    // Sword arm: elbow forward, forearm angled down-forward so the blade rests towards the ground.
    s.PoseBone(HumanBone::RightUpperArm, glm::vec3(0.0f), Deg(8.0f + sway, kZ) * Deg(-15.0f, kX));
    s.PoseBone(HumanBone::RightLowerArm, glm::vec3(0.0f), Deg(-45.0f, kX));

    if (Transform* pivot = s.swordPivot()) {
      if (Transform* hand = s.GetBone(HumanBone::RightHand)) {
        // Blade (+y of the pivot) continues the forearm (-y of the hand).
        pivot->SetPositionAndRotation(hand->position(), hand->rotation() * Deg(180.0f, kX));
      }
    }
  };
}

PoseFunction HumanoidSpinPose(const HumanoidSpinSettings& settings) {
  const int rotationSpeed = AnimatorNameHash(kRotationSpeedParameter);
  return [settings, rotationSpeed](Animator& animator, float normalizedTime, float deltaTime) {
    const Skeleton& s = animator.skeleton();
    RestBody(s);
    if (Transform* spine = s.GetBone(HumanBone::Spine)) {
      const float degrees = animator.GetFloat(rotationSpeed) * settings.speedScale * deltaTime;
      // Turn about the parent's up axis so the spin stays level whatever the spine leans.
      spine->SetLocalRotation(Deg(degrees, kY) * spine->localRotation());
    }
    const float bobs = static_cast<float>(std::max(1, settings.bobsPerPass));
    const float lift = settings.bobHeight * 0.5f * (1.0f - std::cos(glm::two_pi<float>() * bobs * normalizedTime));
    s.PoseBone(HumanBone::Hips, {0.0f, lift, 0.0f});

    s.PoseBone(HumanBone::RightUpperArm, glm::vec3(0.0f), Deg(settings.swordArmDegrees, kZ));
    s.PoseBone(HumanBone::RightLowerArm, glm::vec3(0.0f));
    s.PoseBone(HumanBone::LeftUpperArm, glm::vec3(0.0f), Deg(-settings.freeArmDegrees, kZ));
    s.PoseBone(HumanBone::LeftLowerArm, glm::vec3(0.0f), Deg(-20.0f, kX));
    s.PoseBone(s.swordPivotIndex(), glm::vec3(0.0f));
  };
}

std::shared_ptr<AnimatorController> MakeHumanoidController(const HumanoidControllerSettings& settings) {
  auto c = std::make_shared<AnimatorController>();
  c->AddFloat(std::string(kRotationSpeedParameter), settings.rotationSpeed);
  c->AddState("Idle", settings.idleLength, true).SetPose(HumanoidIdlePose(settings.idle));
  c->AddState("Spin", settings.spinLength, true).SetPose(HumanoidSpinPose(settings.spin));
  c->AddTransition("Idle", "Spin", kStartTrigger);
  c->AddTransition("Spin", "Idle", kStopTrigger);
  return c;
}

}  // namespace engine

#include "engine/anim/HumanoidMotions.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <glm/gtc/constants.hpp>

#include "engine/anim/Animator.h"

namespace engine {
namespace {

const glm::vec3 kX{1, 0, 0};
const glm::vec3 kY{0, 1, 0};
const glm::vec3 kZ{0, 0, 1};

glm::quat Deg(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// Chest chain, neck, head and legs back to rest; the motions add their offsets after this.
// Bones in `posedNext` are left alone: the motion poses them right after, before anything
// reads them, so they are written once.
void RestBody(const Skeleton& s, std::initializer_list<HumanBone> posedNext) {
  for (HumanBone b : {HumanBone::Hips, HumanBone::Chest, HumanBone::UpperChest, HumanBone::Neck, HumanBone::Head,
                      HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot, HumanBone::RightUpperLeg,
                      HumanBone::RightLowerLeg, HumanBone::RightFoot, HumanBone::LeftHand, HumanBone::RightHand}) {
    if (std::find(posedNext.begin(), posedNext.end(), b) == posedNext.end()) s.PoseBone(b, glm::vec3(0.0f));
  }
}

}  // namespace

PoseFunction HumanoidIdlePose(const HumanoidIdleSettings& settings) {
  // The parts of the pose that never change, made once.
  const glm::quat leftArmTilt = Deg(-5.0f, kX);
  const glm::quat leftElbow = Deg(-12.0f, kX);
  const glm::quat rightArmTilt = Deg(-15.0f, kX);
  const glm::quat rightElbow = Deg(-45.0f, kX);
  const glm::quat bladeDown = Deg(180.0f, kX);
  return [=](Animator& animator, float normalizedTime, float deltaTime) {
    const Skeleton& s = animator.skeleton();
    RestBody(s, {HumanBone::Chest, HumanBone::Head});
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
    s.PoseBone(HumanBone::LeftUpperArm, glm::vec3(0.0f), Deg(-6.0f - sway, kZ) * leftArmTilt);
    s.PoseBone(HumanBone::LeftLowerArm, glm::vec3(0.0f), leftElbow);
    // Sword arm: elbow forward, forearm angled down-forward so the blade rests towards the ground.
    s.PoseBone(HumanBone::RightUpperArm, glm::vec3(0.0f), Deg(8.0f + sway, kZ) * rightArmTilt);
    s.PoseBone(HumanBone::RightLowerArm, glm::vec3(0.0f), rightElbow);

    if (Transform* pivot = s.swordPivot()) {
      if (Transform* hand = s.GetBone(HumanBone::RightHand)) {
        // Blade (+y of the pivot) continues the forearm (-y of the hand).
        pivot->SetPositionAndRotation(hand->position(), hand->rotation() * bladeDown);
      }
    }
  };
}

PoseFunction HumanoidSpinPose(const HumanoidSpinSettings& settings) {
  const int rotationSpeed = AnimatorNameHash(kRotationSpeedParameter);
  // The arms hold still through the spin: their turns are made once.
  const glm::quat swordArm = Deg(settings.swordArmDegrees, kZ);
  const glm::quat freeArm = Deg(-settings.freeArmDegrees, kZ);
  const glm::quat freeElbow = Deg(-20.0f, kX);
  return [=](Animator& animator, float normalizedTime, float deltaTime) {
    const Skeleton& s = animator.skeleton();
    RestBody(s, {HumanBone::Hips});
    if (Transform* spine = s.GetBone(HumanBone::Spine)) {
      const float degrees = animator.GetFloat(rotationSpeed) * settings.speedScale * deltaTime;
      // Turn about the parent's up axis so the spin stays level whatever the spine leans.
      spine->SetLocalRotation(Deg(degrees, kY) * spine->localRotation());
    }
    const float bobs = static_cast<float>(std::max(1, settings.bobsPerPass));
    const float lift = settings.bobHeight * 0.5f * (1.0f - std::cos(glm::two_pi<float>() * bobs * normalizedTime));
    s.PoseBone(HumanBone::Hips, {0.0f, lift, 0.0f});

    s.PoseBone(HumanBone::RightUpperArm, glm::vec3(0.0f), swordArm);
    s.PoseBone(HumanBone::RightLowerArm, glm::vec3(0.0f));
    s.PoseBone(HumanBone::LeftUpperArm, glm::vec3(0.0f), freeArm);
    s.PoseBone(HumanBone::LeftLowerArm, glm::vec3(0.0f), freeElbow);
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

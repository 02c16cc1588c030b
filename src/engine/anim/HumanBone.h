#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace engine {

/// The bones of a humanoid rig, parents before children. Chest, UpperChest and Neck form the
/// chain under the spine; shoulders hang off the upper chest, legs off the hips.
enum class HumanBone {
  Hips,
  Spine,
  Chest,
  UpperChest,
  Neck,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
};

/// Number of HumanBone values.
inline constexpr int kHumanBoneCount = 18;

/// Every HumanBone in declaration order (parents before children).
inline constexpr std::array<HumanBone, kHumanBoneCount> kAllHumanBones = {
    HumanBone::Hips,          HumanBone::Spine,         HumanBone::Chest,         HumanBone::UpperChest,
    HumanBone::Neck,          HumanBone::Head,          HumanBone::LeftUpperArm,  HumanBone::LeftLowerArm,
    HumanBone::LeftHand,      HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand,
    HumanBone::LeftUpperLeg,  HumanBone::LeftLowerLeg,  HumanBone::LeftFoot,      HumanBone::RightUpperLeg,
    HumanBone::RightLowerLeg, HumanBone::RightFoot,
};

/// The bone's object name in a built rig ("Hips", "LeftUpperArm", ...).
constexpr std::string_view HumanBoneName(HumanBone bone) {
  constexpr std::array<std::string_view, kHumanBoneCount> names = {
      "Hips",         "Spine",        "Chest",    "UpperChest",    "Neck",          "Head",
      "LeftUpperArm", "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand",
      "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
  };
  const auto i = static_cast<int>(bone);
  return (i >= 0 && i < kHumanBoneCount) ? names[static_cast<std::size_t>(i)] : std::string_view{};
}

/// The bone whose object name is `name` (exact, case-sensitive); nullopt for any other name.
constexpr std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
  for (HumanBone b : kAllHumanBones) {
    if (HumanBoneName(b) == name) return b;
  }
  return std::nullopt;
}

}  // namespace engine

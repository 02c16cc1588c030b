#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/HumanBone.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

/// Sizes of a humanoid rig in metres. The feet stand on the parent's origin, the rig faces +z.
struct HumanoidProportions {
  float height = 1.8f;         ///< Ground to the top of the head.
  float legLength = 0.86f;     ///< Hip joint to ankle.
  float ankleHeight = 0.08f;   ///< Ankle above the ground.
  float hipWidth = 0.2f;       ///< Between the two hip joints.
  float shoulderWidth = 0.4f;  ///< Between the two shoulder joints.
  float armLength = 0.6f;      ///< Shoulder to wrist.
  float neckLength = 0.08f;
  float headSize = 0.24f;  ///< Neck top to the top of the head.
};

/// Sizes of a mob rig in metres; the rig stands on the parent's origin and faces +z.
struct CreatureProportions {
  glm::vec3 bodySize{0.5f, 0.4f, 0.8f};  ///< Width (x), height (y), length (z) of the body.
  float headSize = 0.3f;
  float legLength = 0.35f;  ///< Hip joint to the ground; legs hang straight down at rest.
  int legPairs = 2;         ///< 0 (a slime resting on its belly) to 4, front pair first.
  bool arms = false;        ///< A pair of arms at the front of the body (goblins, bears).
  int tailSegments = 0;     ///< 0 for no tail, at most 8.
  float tailLength = 0.4f;
};

/// One bone of a rig: its object's transform and the local pose it was built with.
struct SkeletonBone {
  std::string name;
  Ref<Transform> transform;
  glm::vec3 restPosition{0.0f};
  glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A leg of a creature rig.
struct CreatureLeg {
  int bone = -1;  ///< Index into Skeleton::bones().
  int side = 0;   ///< -1 left, +1 right.
  int pair = 0;   ///< 0 is the front pair.
};

/// Bone indices of a creature rig; -1 where the rig has no such part.
struct CreatureParts {
  int body = -1;
  int head = -1;
  int leftArm = -1;
  int rightArm = -1;
  std::vector<CreatureLeg> legs;
  std::vector<int> tail;     ///< Root segment first.
  glm::vec3 bodySize{0.0f};  ///< As built (after clamping), for motions that need the sizes.
  float legLength = 0.0f;
};

/// The bone map of a procedural rig: bones are plain game objects whose transforms the pose
/// functions move. Holds handles only; destroying the objects leaves lookups returning nullptr.
class Skeleton {
 public:
  enum class Kind { Empty, Humanoid, Creature };

  /// Which builder made the rig (Empty for a default-constructed or hand-made one).
  [[nodiscard]] Kind kind() const { return _kind; }
  /// True when the rig has no bones at all.
  [[nodiscard]] bool empty() const { return _bones.empty(); }
  /// Every bone in the order built (parents before children).
  [[nodiscard]] const std::vector<SkeletonBone>& bones() const { return _bones; }

  /// Records `transform` as a bone named `name` with its current local pose as rest pose;
  /// returns its index.
  int AddBone(std::string name, Transform& transform);
  /// Index of the first bone with that name, or -1.
  [[nodiscard]] int IndexOf(std::string_view name) const;
  /// The bone's transform by object name, or nullptr when absent or destroyed.
  [[nodiscard]] Transform* FindBone(std::string_view name) const;
  /// The bone at `index`, or nullptr when out of range or destroyed.
  [[nodiscard]] Transform* Bone(int index) const;
  /// The transform of a humanoid bone; nullptr on rigs that are not humanoid.
  [[nodiscard]] Transform* GetBone(HumanBone bone) const { return Bone(HumanIndex(bone)); }
  /// Index of a humanoid bone, or -1.
  [[nodiscard]] int HumanIndex(HumanBone bone) const { return _human[static_cast<std::size_t>(bone)]; }
  /// Rest pose record of bone `index`; nullptr when out of range.
  [[nodiscard]] const SkeletonBone* Rest(int index) const;
  /// The follow point a humanoid's sword hangs on (child 1 of the spine), or nullptr.
  [[nodiscard]] Transform* swordPivot() const { return Bone(_swordPivot); }
  /// Index of the sword pivot, or -1.
  [[nodiscard]] int swordPivotIndex() const { return _swordPivot; }
  /// Bone indices of a creature rig (all -1 / empty on other rigs).
  [[nodiscard]] const CreatureParts& creature() const { return _creature; }

  /// Puts every live bone back to its rest pose.
  void ResetToRest() const;
  /// The same, leaving out the bones whose bit (1 << index) is set in `posed`: those the motion
  /// poses next anyway, so each bone is written once per update. Bones from the 65th on are
  /// always put back.
  void ResetToRest(std::uint64_t posed) const;
  /// Poses bone `index` relative to rest: local position rest + `offset` (parent space), local
  /// rotation rest × `rotation`. Ignored for a missing or destroyed bone. Asking a bone for the
  /// pose this rig gave it last, with nothing written to it since, costs a comparison.
  void PoseBone(int index, const glm::vec3& offset, const glm::quat& rotation = glm::quat(1, 0, 0, 0)) const;
  void PoseBone(HumanBone bone, const glm::vec3& offset, const glm::quat& rotation = glm::quat(1, 0, 0, 0)) const {
    PoseBone(HumanIndex(bone), offset, rotation);
  }

 private:
  friend Skeleton BuildHumanoid(Scene&, Transform&, const HumanoidProportions&);
  friend Skeleton BuildCreature(Scene&, Transform&, const CreatureProportions&);

  /// What this rig last wrote to a bone, and the bone's write count just after.
  struct Applied {
    bool rest = false;  ///< ResetToRest rather than PoseBone
    glm::vec3 offset{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t writes = 0;
    bool valid = false;
  };
  void Reset(std::size_t index) const;

  Kind _kind = Kind::Empty;
  std::vector<SkeletonBone> _bones;
  mutable std::vector<Applied> _applied;  // by bone
  std::array<int, kHumanBoneCount> _human = MakeNoHumanBones();
  int _swordPivot = -1;
  CreatureParts _creature;

  static constexpr std::array<int, kHumanBoneCount> MakeNoHumanBones() {
    std::array<int, kHumanBoneCount> a{};
    a.fill(-1);
    return a;
  }
};

/// Object name of the spine's second child, the point a humanoid's sword follows.
inline constexpr std::string_view kSwordPivotName = "SwordPivot";

/// Creature bone names; legs are "LegL0", "LegR0" (front pair), "LegL1"..., tail "Tail0"...
inline constexpr std::string_view kCreatureBodyName = "Body";
inline constexpr std::string_view kCreatureHeadName = "Head";
inline constexpr std::string_view kCreatureLeftArmName = "ArmL";
inline constexpr std::string_view kCreatureRightArmName = "ArmR";

/// Builds a humanoid's bones under `parent`: Hips (feet on the parent's origin) → Spine, whose
/// child 0 is the Chest → UpperChest → Neck → Head chain with the arms on the upper chest and
/// whose child 1 is the SwordPivot beside the right of the upper body; legs hang off the hips.
/// Rest pose: standing, arms down, every bone's local rotation identity except the pivot's.
/// A sword hangs on the pivot with its grip at the origin, blade along +y and edges along ±z;
/// at rest the pivot turns that blade out to the body's right (+x), edges leading the spin.
Skeleton BuildHumanoid(Scene& scene, Transform& parent, const HumanoidProportions& proportions = {});

/// Builds a mob's bones under `parent`: Body (centre of the body box) with Head at its front
/// top, legs hanging from its underside, optional arms at its front sides and a tail chain
/// running back (-z) from its rear. Counts are clamped to their documented ranges.
Skeleton BuildCreature(Scene& scene, Transform& parent, const CreatureProportions& proportions = {});

}  // namespace engine

/*
 * Builds game-object rigs for humanoids and creatures and writes poses to their bones. A builder
 * creates each bone's object, places it, then records it, which fixes the rest pose that later
 * poses are measured from. Posing and resetting share a memo per bone of the last pose written,
 * kept in step with the bone list by index, so a write is skipped when the bone already holds that
 * pose. A caller resets the bones its motion leaves alone and poses the others, with the same bone
 * indices in both.
 */
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"
#include "engine/core/Scene.h"

namespace engine {

// The rest pose is read from the transform at this moment, so position and rotation must be set
// before the call. The memo grows with the list, and its new entry is not valid, so the first
// reset or pose of the bone really writes.
int Skeleton::AddBone(std::string name, Transform& transform) {
  _bones.push_back(
      SkeletonBone{std::move(name), Ref<Transform>(&transform), transform.localPosition(), transform.localRotation()});
  _applied.resize(_bones.size());
  return static_cast<int>(_bones.size()) - 1;
}

// With duplicate names the earliest bone wins. The -1 of a failed search can go straight into
// Bone, Rest or PoseBone, whose range checks accept it.
int Skeleton::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < _bones.size(); ++i) {
    if (_bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

Transform* Skeleton::FindBone(std::string_view name) const { return Bone(IndexOf(name)); }

Transform* Skeleton::Bone(int index) const {
  if (index < 0 || index >= static_cast<int>(_bones.size())) return nullptr;
  return _bones[static_cast<std::size_t>(index)].transform.Get();
}

// Unlike Bone, this still returns the record when the bone's object is destroyed. The pointer
// leads into the bone list, so a later AddBone may invalidate it.
const SkeletonBone* Skeleton::Rest(int index) const {
  if (index < 0 || index >= static_cast<int>(_bones.size())) return nullptr;
  return &_bones[static_cast<std::size_t>(index)];
}

// Motions pose every bone every frame, most of them as they were the frame before: the memo of
// what was written (and the bone's write count after it) proves the write would change nothing.
void Skeleton::Reset(std::size_t index) const {
  const SkeletonBone& b = _bones[index];
  Transform* t = b.transform.Get();
  if (!t) return;
  Applied& a = _applied[index];
  // A zero-offset PoseBone is remembered as a pose, not as rest, so a reset after it writes once
  // more.
  if (a.valid && a.rest && a.writes == t->writeCount()) return;
  t->SetLocalPosition(b.restPosition);
  t->SetLocalRotation(b.restRotation);
  // The count is taken after both writes; taken earlier, the rig's own writes would look like
  // someone else's and the shortcut would never apply.
  a = Applied{true, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), t->writeCount(), true};
}

void Skeleton::ResetToRest() const {
  for (std::size_t i = 0; i < _bones.size(); ++i) Reset(i);
}

void Skeleton::ResetToRest(std::uint64_t posed) const {
  for (std::size_t i = 0; i < _bones.size(); ++i) {
    // For example, `posed` = 5 (binary 101) skips bones 0 and 2. The test for 64 comes first
    // because shifting a 64-bit value by 64 or more is undefined.
    if (i < 64 && (posed >> i & 1u) != 0) continue;
    Reset(i);
  }
}

void Skeleton::PoseBone(int index, const glm::vec3& offset, const glm::quat& rotation) const {
  const SkeletonBone* b = Rest(index);
  Transform* t = b ? b->transform.Get() : nullptr;
  if (!t) return;
  Applied& a = _applied[static_cast<std::size_t>(index)];
  if (a.valid && !a.rest && a.writes == t->writeCount() && SameBits(a.offset, offset) && SameBits(a.rotation, rotation))
    return;
  // Offset and rotation build on the stored rest pose, not on the current one, so repeated calls
  // do not accumulate.
  t->SetLocalPosition(b->restPosition + offset);
  // With rest on the left, `rotation` acts about the bone's own rest axes: on the sword pivot a
  // turn about y spins around the blade, which points to +x at rest.
  t->SetLocalRotation(b->restRotation * rotation);
  a = Applied{false, offset, rotation, t->writeCount(), true};
}

namespace {

Transform& MakeBone(Scene& scene, Transform& parent, std::string_view name, const glm::vec3& localPosition) {
  GameObject& go = scene.CreateGameObject(std::string(name), &parent);
  go.transform().SetLocalPosition(localPosition);
  return go.transform();
}

}  // namespace

Skeleton BuildHumanoid(Scene& scene, Transform& parent, const HumanoidProportions& p) {
  Skeleton s;
  s._kind = Skeleton::Kind::Humanoid;
  // With the default sizes the hips sit at 0.08 + 0.86 = 0.94 and the torso is 1.8 - 0.94 - 0.08 -
  // 0.24 = 0.54. The torso fractions below (0.1, then three times 0.3) add up to 1, so the neck
  // lands at 1.48 and the head bone at 1.56, one head size below the full height.
  const float hipsY = p.ankleHeight + p.legLength;
  // Hips to the base of the neck; a too-short figure still gets a small torso.
  const float torso = std::max(0.1f, p.height - hipsY - p.neckLength - p.headSize);
  auto add = [&](HumanBone bone, Transform& under, const glm::vec3& offset) -> Transform& {
    Transform& t = MakeBone(scene, under, HumanBoneName(bone), offset);
    s._human[static_cast<std::size_t>(bone)] = s.AddBone(std::string(HumanBoneName(bone)), t);
    return t;
  };

  Transform& hips = add(HumanBone::Hips, parent, {0.0f, hipsY, 0.0f});
  Transform& spine = add(HumanBone::Spine, hips, {0.0f, 0.1f * torso, 0.0f});
  // The chest chain must be the spine's first child and the sword pivot its second.
  Transform& chest = add(HumanBone::Chest, spine, {0.0f, 0.3f * torso, 0.0f});
  const glm::vec3 shoulderInUpperChest{p.shoulderWidth * 0.5f, 0.25f * torso, 0.0f};
  {
    // Beside the right of the upper body at shoulder height, an arm's reach out.
    const glm::vec3 rightShoulderInSpine = glm::vec3(0.0f, 0.6f * torso, 0.0f) + shoulderInUpperChest;
    Transform& pivot =
        MakeBone(scene, spine, kSwordPivotName, rightShoulderInSpine + glm::vec3(p.armLength, 0.0f, 0.0f));
    // Turning -90 degrees about z carries +y to +x. It has to happen before AddBone, or the rest
    // rotation would be recorded as identity.
    pivot.SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1)));
    s._swordPivot = s.AddBone(std::string(kSwordPivotName), pivot);
  }
  Transform& upperChest = add(HumanBone::UpperChest, chest, {0.0f, 0.3f * torso, 0.0f});
  Transform& neck = add(HumanBone::Neck, upperChest, {0.0f, 0.3f * torso, 0.0f});
  add(HumanBone::Head, neck, {0.0f, p.neckLength, 0.0f});

  const float halfArm = p.armLength * 0.5f;
  for (int side : {-1, 1}) {
    const bool left = side < 0;
    const glm::vec3 shoulder{static_cast<float>(side) * shoulderInUpperChest.x, shoulderInUpperChest.y, 0.0f};
    Transform& upper = add(left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm, upperChest, shoulder);
    Transform& lower = add(left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm, upper, {0.0f, -halfArm, 0.0f});
    add(left ? HumanBone::LeftHand : HumanBone::RightHand, lower, {0.0f, -halfArm, 0.0f});
  }
  // Two halves of the leg below the hips bring the foot bone to ankle height, not to the ground.
  const float halfLeg = p.legLength * 0.5f;
  for (int side : {-1, 1}) {
    const bool left = side < 0;
    Transform& upper = add(left ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg, hips,
                           {static_cast<float>(side) * p.hipWidth * 0.5f, 0.0f, 0.0f});
    Transform& lower = add(left ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg, upper, {0.0f, -halfLeg, 0.0f});
    add(left ? HumanBone::LeftFoot : HumanBone::RightFoot, lower, {0.0f, -halfLeg, 0.0f});
  }
  return s;
}

Skeleton BuildCreature(Scene& scene, Transform& parent, const CreatureProportions& p) {
  Skeleton s;
  s._kind = Skeleton::Kind::Creature;
  const int legPairs = std::clamp(p.legPairs, 0, 4);
  const int tailSegments = std::clamp(p.tailSegments, 0, 8);
  // Without legs the length is forced to 0, which puts the body centre half its height up, so the
  // belly touches the ground whatever leg length was asked for.
  const float legLength = legPairs > 0 ? std::max(0.0f, p.legLength) : 0.0f;
  const glm::vec3 size = glm::max(p.bodySize, glm::vec3(0.01f));

  s._creature.bodySize = size;
  s._creature.legLength = legLength;
  Transform& body = MakeBone(scene, parent, kCreatureBodyName, {0.0f, legLength + size.y * 0.5f, 0.0f});
  s._creature.body = s.AddBone(std::string(kCreatureBodyName), body);
  Transform& head = MakeBone(scene, body, kCreatureHeadName, {0.0f, size.y * 0.25f, size.z * 0.5f});
  s._creature.head = s.AddBone(std::string(kCreatureHeadName), head);

  // With a body 0.8 long, two pairs stand at z = 0.28 and -0.28, and three at 0.28, 0 and -0.28.
  // Treating one pair apart also avoids dividing by zero.
  for (int pair = 0; pair < legPairs; ++pair) {
    // Spread the pairs from near the front to near the rear; a single pair sits mid-body.
    const float z =
        legPairs == 1 ? 0.0f : size.z * (0.35f - 0.7f * static_cast<float>(pair) / static_cast<float>(legPairs - 1));
    for (int side : {-1, 1}) {
      const std::string name = std::string(side < 0 ? "LegL" : "LegR") + std::to_string(pair);
      Transform& leg = MakeBone(scene, body, name, {static_cast<float>(side) * size.x * 0.35f, -size.y * 0.5f, z});
      s._creature.legs.push_back(CreatureLeg{s.AddBone(name, leg), side, pair});
    }
  }
  // Without arms both indices stay -1, and PoseBone ignores that index.
  if (p.arms) {
    for (int side : {-1, 1}) {
      const std::string_view name = side < 0 ? kCreatureLeftArmName : kCreatureRightArmName;
      Transform& arm =
          MakeBone(scene, body, name, {static_cast<float>(side) * size.x * 0.5f, size.y * 0.2f, size.z * 0.3f});
      (side < 0 ? s._creature.leftArm : s._creature.rightArm) = s.AddBone(std::string(name), arm);
    }
  }
  // Only the first segment hangs on the body's rear; each later one is a child of the segment
  // before it, so turning one carries the rest along. A length of 0.4 in 4 segments puts the
  // joints 0.1 apart, the last one 0.3 behind the first, leaving 0.1 for the final segment itself.
  Transform* under = &body;
  glm::vec3 offset{0.0f, size.y * 0.15f, -size.z * 0.5f};
  const float segment = tailSegments > 0 ? p.tailLength / static_cast<float>(tailSegments) : 0.0f;
  for (int i = 0; i < tailSegments; ++i) {
    const std::string name = "Tail" + std::to_string(i);
    Transform& t = MakeBone(scene, *under, name, offset);
    s._creature.tail.push_back(s.AddBone(name, t));
    under = &t;
    offset = {0.0f, 0.0f, -segment};
  }
  return s;
}

}  // namespace engine

/*
 * Builds humanoid and creature rigs in an otherwise empty scene and checks them from outside,
 * through bone lookups, parent links, world positions and the rest pose. The fixture gives a test
 * a loaded scene and a root object. A test builds a Skeleton under that root or under a holder of
 * its own, then compares the Transforms it hands out with the proportions or names it was built
 * from. Bones are ordinary scene objects, so they can also be found, destroyed and moved through
 * the scene, and the Skeleton has to keep up with that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

struct SkeletonFixture : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  GameObject* root = nullptr;

  void SetUp() override {
    engine.AddScene({"rig", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
    // The name matters: HumanoidHierarchy expects the parent of Hips to be called "Fighter".
    root = &scene->CreateGameObject("Fighter");
  }
};

}  // namespace

TEST_F(SkeletonFixture, HumanoidBonesAreFoundByEnumAndName) {
  const Skeleton s = BuildHumanoid(*scene, root->transform());
  EXPECT_EQ(s.kind(), Skeleton::Kind::Humanoid);
  // Goes round the full circle for a bone: enum to Transform, Transform to object name, name back
  // to the same Transform, and name back to the enum. A bone whose object name drifts from
  // HumanBoneName breaks one of these steps.
  for (HumanBone b : kAllHumanBones) {
    Transform* t = s.GetBone(b);
    ASSERT_NE(t, nullptr) << HumanBoneName(b);
    EXPECT_EQ(t->gameObject().name(), HumanBoneName(b));
    EXPECT_EQ(s.FindBone(HumanBoneName(b)), t);
    EXPECT_EQ(HumanBoneFromName(HumanBoneName(b)), b);
  }
  EXPECT_EQ(s.FindBone("Tail0"), nullptr);
  // Names match by exact case: "Hips" is a bone, "hips" gives an empty optional.
  EXPECT_FALSE(HumanBoneFromName("hips").has_value());
}

TEST_F(SkeletonFixture, HumanoidHierarchy) {
  const Skeleton s = BuildHumanoid(*scene, root->transform());
  struct Case {
    HumanBone bone;
    const char* parent;
  };
  // The table samples both sides, so a limb hung on the wrong side or on the wrong joint shows up.
  // The first row checks that the rig hangs under the transform passed to BuildHumanoid.
  const Case cases[] = {
      {HumanBone::Hips, "Fighter"},
      {HumanBone::Spine, "Hips"},
      {HumanBone::Chest, "Spine"},
      {HumanBone::UpperChest, "Chest"},
      {HumanBone::Neck, "UpperChest"},
      {HumanBone::Head, "Neck"},
      {HumanBone::LeftUpperArm, "UpperChest"},
      {HumanBone::RightUpperArm, "UpperChest"},
      {HumanBone::RightLowerArm, "RightUpperArm"},
      {HumanBone::RightHand, "RightLowerArm"},
      {HumanBone::LeftUpperLeg, "Hips"},
      {HumanBone::RightLowerLeg, "RightUpperLeg"},
      {HumanBone::LeftFoot, "LeftLowerLeg"},
  };
  for (const Case& c : cases) {
    Transform* t = s.GetBone(c.bone);
    ASSERT_NE(t->parent(), nullptr);
    EXPECT_EQ(t->parent()->gameObject().name(), c.parent) << HumanBoneName(c.bone);
  }
}

TEST_F(SkeletonFixture, SpineCarriesChestChainThenSwordPivot) {
  const Skeleton s = BuildHumanoid(*scene, root->transform());
  Transform* spine = s.GetBone(HumanBone::Spine);
  // Stops the test here if a child is missing, because GetChild(1) is read below. The order of the
  // children is part of the check: the chest first, the pivot second.
  ASSERT_GE(spine->childCount(), 2);
  EXPECT_EQ(spine->GetChild(0), s.GetBone(HumanBone::Chest));
  Transform* pivot = spine->GetChild(1);
  EXPECT_EQ(pivot->gameObject().name(), kSwordPivotName);
  EXPECT_EQ(s.swordPivot(), pivot);
  EXPECT_EQ(s.FindBone("SwordPivot"), pivot);
  // Beside the right of the upper body, level with the shoulders, blade pointing outwards.
  const glm::vec3 p = pivot->position();
  EXPECT_GT(p.x, s.GetBone(HumanBone::RightUpperArm)->position().x);
  EXPECT_NEAR(p.y, s.GetBone(HumanBone::RightUpperArm)->position().y, 1e-4f);
  EXPECT_GT(p.y, s.GetBone(HumanBone::Chest)->position().y);
  // Turns the pivot's local +y, the blade's direction, into world space. An x near 1 means it
  // points straight out to the right.
  const glm::vec3 blade = pivot->rotation() * glm::vec3(0, 1, 0);
  EXPECT_NEAR(blade.x, 1.0f, 1e-5f);
}

TEST_F(SkeletonFixture, HumanoidFollowsProportions) {
  HumanoidProportions tall;
  tall.height = 2.2f;
  tall.legLength = 1.1f;
  HumanoidProportions small;
  small.height = 1.0f;
  small.legLength = 0.45f;
  small.armLength = 0.35f;
  small.headSize = 0.2f;
  // Runs the defaults, a large and a small build. For the small one the head joint must sit at 1.0
  // - 0.2 = 0.8, since headSize is measured from that joint up to the full height.
  for (const HumanoidProportions& p : {HumanoidProportions{}, tall, small}) {
    GameObject& holder = scene->CreateGameObject("holder");
    // The holder stays at y = 0, so bone heights compare directly with the proportions. Its x of 3
    // shows that the rig follows its parent, and is why the left hand is compared with 3 rather
    // than 0.
    holder.transform().SetPosition({3, 0, -2});
    const Skeleton s = BuildHumanoid(*scene, holder.transform(), p);
    EXPECT_NEAR(s.GetBone(HumanBone::LeftFoot)->position().y, p.ankleHeight, 1e-4f);
    EXPECT_NEAR(s.GetBone(HumanBone::Head)->position().y + p.headSize, p.height, 1e-4f);
    // The straight distance from shoulder to hand equals the arm length only while the arm is
    // unbent, as it is in the built pose.
    const float armSpan =
        glm::distance(s.GetBone(HumanBone::LeftUpperArm)->position(), s.GetBone(HumanBone::LeftHand)->position());
    EXPECT_NEAR(armSpan, p.armLength, 1e-4f);
    EXPECT_NEAR(s.GetBone(HumanBone::RightUpperLeg)->position().x - s.GetBone(HumanBone::LeftUpperLeg)->position().x,
                p.hipWidth, 1e-4f);
    EXPECT_LT(s.GetBone(HumanBone::LeftHand)->position().x, 3.0f);  // left is -x, facing +z
  }
}

TEST_F(SkeletonFixture, AnimatorLooksUpItsRigBones) {
  Animator& a = root->AddComponent<Animator>();
  // Without a skeleton the lookup gives null instead of failing.
  EXPECT_EQ(a.GetBoneTransform(HumanBone::Head), nullptr);
  a.SetSkeleton(BuildHumanoid(*scene, root->transform()));
  ASSERT_NE(a.GetBoneTransform(HumanBone::Head), nullptr);
  // Finding by name is unambiguous here because this scene holds a single rig.
  EXPECT_EQ(a.GetBoneTransform(HumanBone::Head), &scene->Find("Head")->transform());
  EXPECT_EQ(a.GetBoneTransform(HumanBone::RightHand), a.skeleton().FindBone("RightHand"));
}

TEST_F(SkeletonFixture, DestroyedBonesReadAsMissing) {
  const Skeleton s = BuildHumanoid(*scene, root->transform());
  scene->Destroy(s.GetBone(HumanBone::LeftUpperArm)->gameObject());
  // Destroy takes effect at the end of a frame, so one must run before the bones read as missing.
  // The left hand goes too, as it hangs below the upper arm, while the right arm is untouched.
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(s.GetBone(HumanBone::LeftUpperArm), nullptr);
  EXPECT_EQ(s.GetBone(HumanBone::LeftHand), nullptr);
  EXPECT_NE(s.GetBone(HumanBone::RightHand), nullptr);
  s.ResetToRest();  // skips the missing bones
}

TEST_F(SkeletonFixture, ResetToRestRestoresTheBuiltPose) {
  const Skeleton s = BuildHumanoid(*scene, root->transform());
  Transform* arm = s.GetBone(HumanBone::RightUpperArm);
  const glm::vec3 rest = arm->localPosition();
  // The offset is added to the rest position rather than replacing it, so y ends at rest.y + 0.1.
  s.PoseBone(HumanBone::RightUpperArm, {0, 0.1f, 0}, glm::angleAxis(1.0f, glm::vec3(0, 0, 1)));
  EXPECT_NEAR(arm->localPosition().y, rest.y + 0.1f, 1e-6f);
  s.ResetToRest();
  EXPECT_EQ(arm->localPosition(), rest);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared;
  // 1 means the arm is back at the identity rotation.
  EXPECT_NEAR(std::abs(glm::dot(arm->localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
}

TEST_F(SkeletonFixture, CreatureRigHasTheAskedParts) {
  // One rig request with the bones it must and must not have. boneCount is body and head, plus two
  // per leg pair, two for arms and one per tail segment.
  struct Case {
    int legPairs;
    bool arms;
    int tail;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::size_t boneCount;
  };
  // The second row gives 2 + 2 + 2 = 6 and the third 2 + 3 = 5. Indices start at 0, so four pairs
  // end at LegR3 and eight segments at Tail7.
  const Case cases[] = {
      {2, false, 0, {"Body", "Head", "LegL0", "LegR0", "LegL1", "LegR1"}, {"LegL2", "ArmL", "Tail0"}, 6},
      {1, true, 0, {"LegL0", "LegR0", "ArmL", "ArmR"}, {"LegL1"}, 6},
      {0, false, 3, {"Body", "Head", "Tail0", "Tail2"}, {"LegL0", "Tail3"}, 5},
      {9, false, 20, {"LegR3", "Tail7"}, {"LegL4", "Tail8"}, 2 + 8 + 8},  // clamped to 4 pairs, 8 segments
  };
  for (const Case& c : cases) {
    CreatureProportions p;
    p.legPairs = c.legPairs;
    p.arms = c.arms;
    p.tailSegments = c.tail;
    GameObject& holder = scene->CreateGameObject("mob");
    const Skeleton s = BuildCreature(*scene, holder.transform(), p);
    EXPECT_EQ(s.kind(), Skeleton::Kind::Creature);
    EXPECT_EQ(s.bones().size(), c.boneCount) << c.legPairs << "/" << c.arms << "/" << c.tail;
    for (const auto& name : c.present) EXPECT_NE(s.FindBone(name), nullptr) << name;
    for (const auto& name : c.absent) EXPECT_EQ(s.FindBone(name), nullptr) << name;
    EXPECT_EQ(s.GetBone(HumanBone::Head), nullptr);  // not a humanoid
  }
}

TEST_F(SkeletonFixture, CreatureStandsOnItsLegs) {
  CreatureProportions p;
  p.legLength = 0.4f;
  p.bodySize = {0.6f, 0.3f, 1.0f};
  p.tailSegments = 2;
  const Skeleton s = BuildCreature(*scene, root->transform(), p);
  // The body's joint is at its centre: leg length 0.4 plus half the body height of 0.3.
  EXPECT_NEAR(s.FindBone("Body")->position().y, 0.4f + 0.15f, 1e-5f);
  for (const CreatureLeg& leg : s.creature().legs) {
    // Hip joints on the underside of the body, one leg length above the ground.
    EXPECT_NEAR(s.Bone(leg.bone)->position().y, 0.4f, 1e-5f);
    // Compares two booleans, so a leg with negative side must lie at negative x and the others
    // must not.
    EXPECT_EQ(leg.side < 0, s.Bone(leg.bone)->position().x < 0.0f);
  }
  EXPECT_GT(s.FindBone("LegL0")->position().z, s.FindBone("LegL1")->position().z);  // front pair first
  EXPECT_GT(s.FindBone("Head")->position().z, 0.0f);
  EXPECT_LT(s.FindBone("Tail1")->position().z, s.FindBone("Tail0")->position().z);
  // Tail segments form a chain, each hanging on the one before, so turning Tail0 carries Tail1
  // along.
  EXPECT_EQ(s.FindBone("Tail1")->parent(), s.FindBone("Tail0"));
}

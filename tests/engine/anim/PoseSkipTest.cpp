#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/CreatureMotions.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.05f;

struct PoseSkip : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  GameObject* root = nullptr;

  void SetUp() override {
    Log::SetConsoleEnabled(false);
    engine.AddScene({"poses", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
    root = &scene->CreateGameObject("Beetle");
  }
  void TearDown() override { Log::SetConsoleEnabled(true); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
};

// "Fall" plays once in 0.2 s and holds; "Stand" loops. Both lift the body by their time and
// count their calls; `inputs` says what Fall's pose reads.
struct Counting {
  int fall = 0;
  int stand = 0;
};
std::shared_ptr<AnimatorController> Controller(Counting& calls, PoseInputs inputs) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Fall", 0.2f, false).SetPose(
      [&calls](Animator& a, float t, float) {
        ++calls.fall;
        a.skeleton().PoseBone(a.skeleton().creature().body, {0.0f, -0.3f * t, 0.0f});
      },
      inputs);
  c->AddState("Stand", 1.0f, true).SetPose(
      [&calls](Animator& a, float t, float) {
        ++calls.stand;
        a.skeleton().PoseBone(a.skeleton().creature().body, {0.0f, 0.1f * t, 0.0f});
      },
      PoseInputs::NormalizedTime);
  c->AddTransition("Fall", "Stand", "Up");
  return c;
}

}  // namespace

TEST_F(PoseSkip, ABoneAskedForThePoseItHoldsIsNotWrittenAndAnyOtherPoseIs) {
  const Skeleton s = BuildCreature(*scene, root->transform());
  Transform& head = *s.Bone(s.creature().head);
  const glm::quat nod = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  s.PoseBone(s.creature().head, {0.0f, 0.1f, 0.0f}, nod);
  const std::uint64_t writes = head.writeCount();
  const glm::vec3 posed = head.localPosition();
  s.PoseBone(s.creature().head, {0.0f, 0.1f, 0.0f}, nod);  // the same again: nothing to do
  EXPECT_EQ(head.writeCount(), writes);
  EXPECT_EQ(head.localPosition(), posed);
  s.PoseBone(s.creature().head, {0.0f, 0.2f, 0.0f}, nod);  // another pose: written at once
  EXPECT_GT(head.writeCount(), writes);
  EXPECT_FLOAT_EQ(head.localPosition().y, s.Rest(s.creature().head)->restPosition.y + 0.2f);
  // Someone else moved the bone: the same pose as before puts it back.
  head.SetLocalPosition({9.0f, 9.0f, 9.0f});
  s.PoseBone(s.creature().head, {0.0f, 0.2f, 0.0f}, nod);
  EXPECT_FLOAT_EQ(head.localPosition().y, s.Rest(s.creature().head)->restPosition.y + 0.2f);
}

TEST_F(PoseSkip, ResetToRestLeavesOutOnlyTheBonesPosedNext) {
  const Skeleton s = BuildCreature(*scene, root->transform());
  const int body = s.creature().body;
  const int head = s.creature().head;
  for (int bone : {body, head}) s.PoseBone(bone, {0.0f, 1.0f, 0.0f});
  s.ResetToRest(std::uint64_t{1} << body);
  EXPECT_EQ(s.Bone(head)->localPosition(), s.Rest(head)->restPosition);
  EXPECT_FLOAT_EQ(s.Bone(body)->localPosition().y, s.Rest(body)->restPosition.y + 1.0f);
  s.ResetToRest();
  EXPECT_EQ(s.Bone(body)->localPosition(), s.Rest(body)->restPosition);
}

TEST_F(PoseSkip, AHeldTimeOnlyPoseIsLeftAloneUntilItsRigOrStateChanges) {
  struct Case {
    PoseInputs inputs;
    bool skips;
  };
  for (const Case& c : {Case{PoseInputs::NormalizedTime, true}, Case{PoseInputs::Everything, false}}) {
    Counting calls;
    GameObject& beetle = scene->CreateGameObject("Beetle");
    auto& animator = beetle.AddComponent<Animator>();
    animator.SetSkeleton(BuildCreature(*scene, beetle.transform()));
    animator.SetController(Controller(calls, c.inputs));
    Transform& body = *animator.skeleton().Bone(animator.skeleton().creature().body);
    Frames(4);  // 0.2 s: the fall reaches its end
    const glm::vec3 fallen = body.localPosition();
    Frames(1);  // held: posed once more, after which the hold is known
    const int fallCalls = calls.fall;
    Frames(5);
    EXPECT_EQ(calls.fall, c.skips ? fallCalls : fallCalls + 5);
    EXPECT_EQ(body.localPosition(), fallen);  // skipped or not, the same pose
    // Moved by someone else: posed again at the next update.
    body.SetLocalPosition({0.0f, 5.0f, 0.0f});
    Frames(1);
    EXPECT_EQ(body.localPosition(), fallen);
    // A new state poses the same frame.
    animator.SetTrigger("Up");
    const int standCalls = calls.stand;
    Frames(1);
    EXPECT_EQ(calls.stand, standCalls + 1);
    EXPECT_GT(body.localPosition().y, fallen.y);
    scene->Destroy(beetle);
    Frames(1);
  }
}

TEST_F(PoseSkip, CreaturePosesReadOnlyTheirTime) {
  // The shipped creature states may be skipped while held; a held death keeps its bones.
  const auto controller = MakeCreatureController();
  const AnimatorLayer& layer = controller->layer(0);
  for (const AnimatorState& state : layer.states) EXPECT_EQ(state.poseInputs(), PoseInputs::NormalizedTime) << state.name();
  auto& animator = root->AddComponent<Animator>();
  animator.SetSkeleton(BuildCreature(*scene, root->transform(), CreatureProportions{.legPairs = 2, .tailSegments = 3}));
  animator.SetController(controller);
  animator.SetTrigger("Die");
  Frames(60);
  std::vector<glm::vec3> held;
  for (const SkeletonBone& b : animator.skeleton().bones()) held.push_back(b.transform->localPosition());
  const std::uint64_t writes = animator.skeleton().Bone(animator.skeleton().creature().body)->writeCount();
  Frames(10);
  EXPECT_EQ(animator.skeleton().Bone(animator.skeleton().creature().body)->writeCount(), writes);
  for (std::size_t i = 0; i < held.size(); ++i) EXPECT_EQ(animator.skeleton().bones()[i].transform->localPosition(), held[i]);
}

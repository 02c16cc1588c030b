/*
 * Runs the ready-made humanoid and creature controllers on skeletons built in code and checks the
 * bone transforms that result. The fixture gives each test a fresh engine and scene; Fighter and
 * Mob add a character, then triggers, float parameters or Play choose its state. engine.Frame
 * moves the whole scene on, while Advance moves a single animator, which lets a test pose it at an
 * exact time. Checks use local transforms for the motion itself and world transforms for where a
 * part ends up. The last test plays one fixed script twice in separate engines and compares the
 * poses and events as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/CreatureMotions.h"
#include "engine/anim/HumanoidMotions.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct MotionFixture : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;

  void SetUp() override {
    engine.AddScene({"motion", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
  }

  Animator& Fighter(const HumanoidControllerSettings& settings = {}) {
    GameObject& go = scene->CreateGameObject("Fighter");
    Animator& a = go.AddComponent<Animator>();
    a.SetSkeleton(BuildHumanoid(*scene, go.transform()));
    a.SetController(MakeHumanoidController(settings));
    return a;
  }
  // The proportions shape only the skeleton; the controller is made the same way for all of them,
  // so its motions must cope with any number of legs.
  Animator& Mob(const CreatureProportions& p = {}) {
    GameObject& go = scene->CreateGameObject("Mob");
    Animator& a = go.AddComponent<Animator>();
    a.SetSkeleton(BuildCreature(*scene, go.transform(), p));
    a.SetController(MakeCreatureController());
    return a;
  }
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
};

// Signed turn about +y, degrees, between two rotations (b relative to a).
float YawBetween(const glm::quat& a, const glm::quat& b) {
  // b * inverse(a) is the turn that leads from a to b. Applied to +z, a turn of 90 degrees gives
  // +x, and atan2(1, 0) is 90. Results lie between -180 and 180, so a larger step would read as a
  // turn the other way.
  const glm::vec3 f = (b * glm::inverse(a)) * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

// Measures where a limb that hangs along -y points, relative to its parent. At rest that is
// atan2(0, 1) = 0; a limb swung to (0, -0.87, 0.5) gives about 30.
float Pitch(const Transform& t) {
  const glm::vec3 down = t.localRotation() * glm::vec3(0, -1, 0);
  return glm::degrees(std::atan2(down.z, -down.y));  // positive: swung forward
}

}  // namespace

TEST_F(MotionFixture, HumanoidStartsIdleAndStartTriggerSpins) {
  Animator& a = Fighter();
  Frames(5);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
  a.SetTrigger("Start");
  Frames(1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Spin"));
  a.SetTrigger("Stop");
  Frames(1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(MotionFixture, SpinTurnsTheSpineByRotationSpeedTimesDeltaTime) {
  struct Case {
    float rotationSpeed;  // degrees/s
    float speedScale;
    float animatorSpeed;
    float dt;
    int frames;
  };
  // The expected step is the product of four factors: 360 degrees/s over 1/60 s is 6 degrees, and
  // -200 over 0.05 s is -10. Halving either the speed scale or the animator speed turns 300 over
  // 0.1 s into 15.
  const Case cases[] = {
      {360.0f, 1.0f, 1.0f, kFrame, 1}, {360.0f, 1.0f, 1.0f, kFrame, 7}, {90.0f, 1.0f, 1.0f, 0.1f, 5},
      {-200.0f, 1.0f, 1.0f, 0.05f, 4}, {300.0f, 0.5f, 1.0f, 0.1f, 3},   {300.0f, 1.0f, 0.5f, 0.1f, 3},
      {0.0f, 1.0f, 1.0f, 0.1f, 3},
  };
  for (const Case& c : cases) {
    HumanoidControllerSettings settings;
    settings.spin.speedScale = c.speedScale;
    Animator& a = Fighter(settings);
    a.speed = c.animatorSpeed;
    a.SetFloat("RotationSpeed", c.rotationSpeed);
    Frames(1);
    Transform* spine = a.GetBoneTransform(HumanBone::Spine);
    a.SetTrigger("Start");
    for (int i = 0; i < c.frames; ++i) {
      // Taken anew for each frame, so an error cannot average out over the run. The first pass
      // also takes the Start trigger, so the frame that enters Spin must already turn by the full
      // step.
      const glm::quat before = spine->localRotation();
      engine.Frame(c.dt);
      const float expected = c.rotationSpeed * c.speedScale * c.animatorSpeed * c.dt;
      EXPECT_NEAR(YawBetween(before, spine->localRotation()), expected, 1e-3f)
          << "speed=" << c.rotationSpeed << " scale=" << c.speedScale << " frame " << i;
    }
    scene->Destroy(a.gameObject());
    Frames(1);
  }
}

TEST_F(MotionFixture, PositiveSpinTurnsForwardTowardsTheRight) {
  Animator& a = Fighter();
  a.SetFloat("RotationSpeed", 90.0f);
  a.SetTrigger("Start");
  Frames(10, 0.1f);  // a quarter turn
  const glm::vec3 forward = a.GetBoneTransform(HumanBone::Spine)->forward();
  EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
}

TEST_F(MotionFixture, SpinCarriesTheUpperBodyAndLeavesTheLegs) {
  Animator& a = Fighter();
  const Skeleton& s = a.skeleton();
  const glm::vec3 footBefore = s.GetBone(HumanBone::LeftFoot)->position();
  const glm::quat legBefore = s.GetBone(HumanBone::RightUpperLeg)->rotation();
  const float hipsRest = s.GetBone(HumanBone::Hips)->localPosition().y;
  a.SetFloat("RotationSpeed", 180.0f);
  a.SetTrigger("Start");
  float lowest = 1e9f;
  float highest = -1e9f;
  // 60 frames of 1/60 s at 180 degrees/s make the half turn that the checks after the loop rely
  // on.
  for (int i = 0; i < 60; ++i) {
    engine.Frame(kFrame);
    const float y = s.GetBone(HumanBone::Hips)->localPosition().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    // w is the cosine of half the angle, so 1 means the leg has no rotation of its own.
    EXPECT_NEAR(s.GetBone(HumanBone::RightUpperLeg)->localRotation().w, 1.0f, 1e-6f);
  }
  // Half a turn: the sword pivot and head swing round with the spine; the legs stay put.
  const Transform* spine = s.GetBone(HumanBone::Spine);
  const glm::vec3 pivotInSpine = spine->InverseTransformPoint(s.swordPivot()->position());
  // The pivot keeps its place on the +x side of the spine, but the spine now faces backwards, so
  // in the world the same offset lies on the -x side.
  EXPECT_GT(pivotInSpine.x, 0.3f);
  EXPECT_LT(s.swordPivot()->position().x, -0.3f);
  EXPECT_NEAR(glm::dot(s.GetBone(HumanBone::Head)->forward(), glm::vec3(0, 0, -1)), 1.0f, 1e-3f);
  const glm::vec3 hand = s.GetBone(HumanBone::RightHand)->position();
  EXPECT_NEAR(glm::distance(hand, s.swordPivot()->position()), 0.0f, 1e-3f);  // the sword arm holds it
  EXPECT_NEAR(s.GetBone(HumanBone::LeftFoot)->position().x, footBefore.x, 0.03f);
  // q and -q are the same rotation, hence the absolute value; 1 means the leg has not turned.
  EXPECT_NEAR(std::abs(glm::dot(s.GetBone(HumanBone::RightUpperLeg)->rotation(), legBefore)), 1.0f, 1e-6f);
  // The hips bob a little, never below standing height.
  EXPECT_GE(lowest, hipsRest - 1e-6f);
  EXPECT_GT(highest, hipsRest + 0.01f);
  EXPECT_LT(highest, hipsRest + 0.05f);
}

TEST_F(MotionFixture, IdleRestsTheSwordInTheRightHandAndBreathes) {
  Animator& a = Fighter();
  const Skeleton& s = a.skeleton();
  std::vector<float> chestPitch;
  for (int i = 0; i < 180; ++i) {  // one 3 s breath
    engine.Frame(kFrame);
    // glm::angle has no sign, so the list holds how far the chest leans from rest, not which way.
    chestPitch.push_back(glm::degrees(glm::angle(s.GetBone(HumanBone::Chest)->localRotation())));
    ASSERT_NEAR(glm::distance(s.swordPivot()->position(), s.GetBone(HumanBone::RightHand)->position()), 0.0f, 1e-4f);
  }
  EXPECT_GT(*std::max_element(chestPitch.begin(), chestPitch.end()), 2.0f);
  // The blade points down and forward from the fist.
  const glm::vec3 blade = s.swordPivot()->rotation() * glm::vec3(0, 1, 0);
  EXPECT_LT(blade.y, -0.3f);
  EXPECT_GT(blade.z, 0.3f);
}

TEST_F(MotionFixture, IdleTurnsASpunSpineBackToFront) {
  Animator& a = Fighter();
  a.SetFloat("RotationSpeed", 100.0f);
  a.SetTrigger("Start");
  // Half a second at 100 degrees/s turns the spine by about 50 degrees, enough to pass the 40
  // below. Idle then gets two seconds to bring it back.
  Frames(30);
  Transform* spine = a.GetBoneTransform(HumanBone::Spine);
  EXPECT_GT(std::abs(YawBetween(glm::quat(1, 0, 0, 0), spine->localRotation())), 40.0f);
  a.SetTrigger("Stop");
  Frames(120);
  EXPECT_LT(std::abs(YawBetween(glm::quat(1, 0, 0, 0), spine->localRotation())), 1.0f);
}

TEST_F(MotionFixture, CreatureWalkSwingsPairedLegsInOppositePhase) {
  CreatureProportions p;
  p.legPairs = 2;
  Animator& a = Mob(p);
  const Skeleton& s = a.skeleton();
  a.SetTrigger("Move");
  a.Play("Move", 0, 0.25f);  // a quarter stride: legs at full swing
  // Advancing by zero applies the pose without moving past the quarter stride, where even a small
  // step would change the angles.
  a.Advance(0.0f);
  const float l0 = Pitch(*s.FindBone("LegL0"));
  // Which leg leads is left open: only the size of the swing is fixed here, and the other three
  // legs are compared with the sign of this one.
  EXPECT_NEAR(std::abs(l0), CreatureMoveSettings{}.strideDegrees, 0.01f);
  EXPECT_NEAR(Pitch(*s.FindBone("LegR0")), -l0, 0.01f);
  EXPECT_NEAR(Pitch(*s.FindBone("LegL1")), -l0, 0.01f);  // trot: diagonal legs together
  EXPECT_NEAR(Pitch(*s.FindBone("LegR1")), l0, 0.01f);
}

TEST_F(MotionFixture, CreatureMoveSpeedParameterScalesTheStride) {
  Animator& a = Mob();
  a.SetTrigger("Move");
  a.SetFloat("MoveSpeed", 2.0f);
  Frames(21);  // 0.35 s at double speed: one 0.7 s stride
  const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
  EXPECT_TRUE(info.IsName("Move"));
  // A finished pass reads 1, not 0, as the time of a looping state keeps counting. The frame that
  // takes the trigger counts in full, or 21 frames would fall short.
  EXPECT_NEAR(info.normalizedTime, 1.0f, 1e-3f);
}

TEST_F(MotionFixture, CreatureAttackLandsOnceAndReturnsToIdle) {
  Animator& a = Mob();
  const Skeleton& s = a.skeleton();
  const float restZ = s.FindBone("Body")->localPosition().z;
  int hits = 0;
  float zAtHit = 0.0f;
  a.AddEventListener("Hit", [&] {
    ++hits;
    // Read inside the listener, so the check covers what game code sees at the moment of the hit.
    zAtHit = s.FindBone("Body")->localPosition().z;
  });
  Frames(3);
  a.SetTrigger("Attack");
  float minZ = restZ;
  for (int i = 0; i < 60; ++i) {  // 1 s; the attack takes 0.8 s
    engine.Frame(kFrame);
    minZ = std::min(minZ, s.FindBone("Body")->localPosition().z);
  }
  EXPECT_EQ(hits, 1);
  EXPECT_LT(minZ, restZ - 0.05f);   // wound up backwards first
  EXPECT_GT(zAtHit, restZ + 0.2f);  // the hit lands with the body lunged forward
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(MotionFixture, CreatureDieCollapsesOnceAndStaysDown) {
  Animator& a = Mob();
  const Skeleton& s = a.skeleton();
  const float standing = s.FindBone("Body")->position().y;
  int dead = 0;
  a.AddEventListener("Dead", [&] { ++dead; });
  a.SetTrigger("Move");
  Frames(10);
  a.SetTrigger("Die");
  Frames(90);
  const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
  EXPECT_TRUE(info.IsName("Die"));
  // Die does not loop, so after 90 frames, 1.5 s, its time rests at exactly 1.
  EXPECT_FLOAT_EQ(info.normalizedTime, 1.0f);
  EXPECT_EQ(dead, 1);
  const Transform* body = s.FindBone("Body");
  EXPECT_LT(body->position().y, standing - 0.2f);
  // The body's own up axis must lie almost along x; the absolute value allows a fall to either
  // side.
  EXPECT_GT(std::abs((body->rotation() * glm::vec3(0, 1, 0)).x), 0.9f);  // on its side
  // Further attacks or deaths change nothing.
  a.SetTrigger("Attack");
  a.SetTrigger("Die");
  Frames(30);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Die"));
  EXPECT_EQ(dead, 1);
}

TEST_F(MotionFixture, CreatureWithoutLegsStillAnimates) {
  CreatureProportions slime;
  slime.legPairs = 0;
  slime.tailSegments = 0;
  Animator& a = Mob(slime);
  for (const char* state : {"Idle", "Move", "Attack", "Die"}) {
    // Play enters each state directly, without triggers, and a start time of 0.3 puts it
    // mid-motion, where a pose that relied on leg or tail bones would show it.
    a.Play(state, 0, 0.3f);
    a.Advance(kFrame);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName(state));
  }
  EXPECT_GE(a.skeleton().FindBone("Body")->position().y, 0.0f);
}

namespace {

// Builds a small arena of a fighter and three mobs, drives them with a fixed script and
// returns every bone pose and event of every frame as text.
std::string ScriptedRun(int frames) {
  Engine engine;
  engine.AddScene({"run", [](Scene&) {}});
  engine.LoadScene(0);
  Scene& scene = *engine.activeScene();
  std::ostringstream out;
  // Nine significant digits tell any two different 32-bit floats apart, so equal text means equal
  // poses and not merely close ones.
  out.precision(9);
  std::vector<Animator*> animators;
  {
    GameObject& go = scene.CreateGameObject("Fighter");
    Animator& a = go.AddComponent<Animator>();
    a.SetSkeleton(BuildHumanoid(scene, go.transform()));
    a.SetController(MakeHumanoidController());
    animators.push_back(&a);
  }
  for (int i = 0; i < 3; ++i) {
    CreatureProportions p;
    p.legPairs = i + 1;
    p.tailSegments = i;
    p.arms = i == 1;
    GameObject& go = scene.CreateGameObject("Mob" + std::to_string(i));
    go.transform().SetPosition({static_cast<float>(i) * 2.0f, 0.0f, 3.0f});
    Animator& a = go.AddComponent<Animator>();
    a.SetSkeleton(BuildCreature(scene, go.transform(), p));
    a.SetController(MakeCreatureController());
    for (const char* ev : {"Hit", "Dead"}) {
      // i and ev are captured by value because they change with the loops; out and engine outlive
      // the listeners' use and go by reference.
      a.AddEventListener(
          ev, [&out, &engine, i, ev] { out << "f" << engine.time().frameCount() << " mob" << i << " " << ev << "\n"; });
    }
    animators.push_back(&a);
  }
  for (int f = 1; f <= frames; ++f) {
    // Index 0 is the fighter, and index n is mob n - 1. So the attacks at frames 50, 100, 150 and
    // 200 belong to mob1, and the death at frame 150 to mob2.
    if (f == 10) animators[0]->SetTrigger("Start");
    if (f == 40) animators[0]->SetFloat("RotationSpeed", 540.0f);
    if (f == 20) animators[1]->SetTrigger("Move");
    if (f % 50 == 0) animators[2]->SetTrigger("Attack");
    if (f == 150) animators[3]->SetTrigger("Die");
    animators[1]->SetFloat("MoveSpeed", 0.5f + 0.01f * static_cast<float>(f % 100));
    // Each seventh frame lasts twice as long, so the comparison also covers uneven frame times.
    engine.Frame(f % 7 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f);
    for (Animator* a : animators) {
      for (const SkeletonBone& b : a->skeleton().bones()) {
        const glm::vec3 p = b.transform->localPosition();
        const glm::quat q = b.transform->localRotation();
        out << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.w << ' ' << q.x << ' ' << q.y << ' ' << q.z << '\n';
      }
    }
  }
  return out.str();
}

}  // namespace

TEST(AnimationDeterminism, SameScriptMovesEveryBoneTheSameWay) {
  const std::string first = ScriptedRun(240);
  const std::string second = ScriptedRun(240);
  EXPECT_EQ(first, second);
  // Two runs in which nothing happened would be equal too; these checks prove that the script
  // reached its attack and its death. A run shorter than 150 frames would never trigger Die.
  EXPECT_NE(first.find("mob1 Hit"), std::string::npos);
  EXPECT_NE(first.find("mob2 Dead"), std::string::npos);
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.1f;

struct AnimatorFixture : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;

  void SetUp() override {
    Log::SetConsoleEnabled(false);
    engine.AddScene({"anim", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
  }
  void TearDown() override { Log::SetConsoleEnabled(true); }

  Animator& Make(std::shared_ptr<const AnimatorController> controller, const std::string& name = "a") {
    auto& a = scene->CreateGameObject(name).AddComponent<Animator>();
    a.SetController(std::move(controller));
    return a;
  }
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
};

// A plain state machine: "Walk" loops over 2 s, "Once" plays 1 s and stops, "Fast" loops over
// 1 s at double speed scaled by the float "Mul".
std::shared_ptr<AnimatorController> Basic() {
  auto c = std::make_shared<AnimatorController>();
  c->AddFloat("Mul", 1.0f);
  c->AddState("Walk", 2.0f, true);
  c->AddState("Once", 1.0f, false);
  c->AddState("Fast", 1.0f, true).SetSpeed(2.0f).SetSpeedParameter("Mul");
  return c;
}

}  // namespace

TEST(AnimatorHash, IsFnv1aAndStable) {
  static_assert(AnimatorNameHash("a") == static_cast<int>(0xE40C292Cu));
  static_assert(AnimatorNameHash("") == static_cast<int>(0x811C9DC5u));
  EXPECT_EQ(Animator::StringToHash("Start"), 182978943);
  EXPECT_EQ(Animator::StringToHash("RotationSpeed"), -1422282310);
  EXPECT_EQ(Animator::StringToHash(std::string("Idle")), Animator::StringToHash("Idle"));
}

TEST(AnimatorHash, GameNamesAreDistinctAndNonZero) {
  const std::vector<std::string> names{"Start", "RotationSpeed", "Idle", "Move", "Attack",   "Die",
                                       "Spin",  "Stop",          "Hit",  "Dead", "MoveSpeed"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(Animator::StringToHash(names[i]), 0) << names[i];
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      EXPECT_NE(Animator::StringToHash(names[i]), Animator::StringToHash(names[j])) << names[i] << " vs " << names[j];
    }
  }
}

TEST_F(AnimatorFixture, NormalizedTimeFollowsLengthSpeedAndParameter) {
  struct Case {
    const char* state;
    float mul;  // value of "Mul"
    float animatorSpeed;
    int frames;  // of 0.1 s
    float expected;
  };
  const Case cases[] = {
      {"Walk", 1.0f, 1.0f, 10, 0.5f},   // 1 s of a 2 s loop
      {"Walk", 1.0f, 1.0f, 50, 2.5f},   // loops keep counting: halfway through the third pass
      {"Walk", 1.0f, 0.5f, 10, 0.25f},  // the animator's own speed
      {"Walk", 1.0f, 0.0f, 10, 0.0f},  {"Once", 1.0f, 1.0f, 5, 0.5f},
      {"Once", 1.0f, 1.0f, 25, 1.0f},                                    // a state that does not loop stops at its end
      {"Fast", 1.0f, 1.0f, 10, 2.0f},                                    // state speed 2
      {"Fast", 0.5f, 1.0f, 10, 1.0f},                                    // × the speed parameter
      {"Fast", 3.0f, 1.0f, 5, 3.0f},   {"Fast", -1.0f, 1.0f, 10, 0.0f},  // a negative multiplier holds the state still
  };
  for (const Case& c : cases) {
    Animator& a = Make(Basic());
    a.Play(c.state);
    a.SetFloat("Mul", c.mul);
    a.speed = c.animatorSpeed;
    Frames(c.frames);
    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName(c.state));
    EXPECT_NEAR(info.normalizedTime, c.expected, 1e-4f)
        << c.state << " mul=" << c.mul << " speed=" << c.animatorSpeed << " frames=" << c.frames;
    scene->Destroy(a.gameObject());
  }
}

TEST_F(AnimatorFixture, StateInfoDescribesThePlayingState) {
  Animator& a = Make(Basic());
  a.Play("Fast");
  a.SetFloat("Mul", 0.25f);
  const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
  EXPECT_EQ(info.nameHash, Animator::StringToHash("Fast"));
  EXPECT_TRUE(info.IsName("Fast"));
  EXPECT_FALSE(info.IsName("Walk"));
  EXPECT_FLOAT_EQ(info.length, 1.0f);
  EXPECT_FLOAT_EQ(info.speed, 2.0f);
  EXPECT_FLOAT_EQ(info.speedMultiplier, 0.25f);
  EXPECT_TRUE(info.loop);
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(1).nameHash, 0);  // no such layer
}

TEST_F(AnimatorFixture, AdvancesWithScaledFrameTime) {
  Animator& a = Make(Basic());
  engine.time().SetTimeScale(0.5f);
  Frames(10);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-4f);  // 0.5 game s of 2 s
}

TEST_F(AnimatorFixture, DisabledOrInactiveAnimatorHoldsStill) {
  Animator& a = Make(Basic());
  Frames(2);
  const float before = a.GetCurrentAnimatorStateInfo().normalizedTime;
  a.SetEnabled(false);
  Frames(5);
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo().normalizedTime, before);
  a.SetEnabled(true);
  a.gameObject().SetActive(false);
  Frames(5);
  a.Advance(1.0f);
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo().normalizedTime, before);
  a.gameObject().SetActive(true);
  Frames(1);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo().normalizedTime, before + 0.05f, 1e-5f);
}

TEST_F(AnimatorFixture, FloatParametersStartAtDefaultsAndIgnoreUnknownNames) {
  std::vector<std::string> warnings;
  const int listener = Log::AddListener([&](Log::Level level, std::string_view text) {
    if (level == Log::Level::Warning) warnings.emplace_back(text);
  });
  Animator& a = Make(Basic());
  EXPECT_FLOAT_EQ(a.GetFloat("Mul"), 1.0f);
  a.SetFloat(Animator::StringToHash("Mul"), 4.0f);
  EXPECT_FLOAT_EQ(a.GetFloat("Mul"), 4.0f);
  a.SetFloat("Nope", 2.0f);
  a.SetFloat("Nope", 3.0f);
  EXPECT_FLOAT_EQ(a.GetFloat("Nope"), 0.0f);
  EXPECT_EQ(warnings.size(), 1u);  // once per unknown id
  a.SetController(Basic());
  EXPECT_FLOAT_EQ(a.GetFloat("Mul"), 1.0f);
  Log::RemoveListener(listener);
}

namespace {

// Idle --Start--> Spin, Spin --Back (at exit time 1)--> Idle, any --Die--> Dead.
// "Strike" plays once and returns to Idle by itself at its end.
std::shared_ptr<AnimatorController> Machine() {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Idle", 2.0f, true);
  c->AddState("Spin", 1.0f, true);
  c->AddState("Dead", 1.0f, false);
  c->AddState("Strike", 0.5f, false).AddEvent(1.0f, "Landed");
  c->AddTransition("Idle", "Spin", "Start");
  c->AddTransition("Spin", "Idle", "Back", 1.0f);
  c->AddTransition("Strike", "Idle", "", 1.0f);
  c->AddAnyStateTransition("Dead", "Die");
  return c;
}

}  // namespace

TEST_F(AnimatorFixture, TriggersFireTransitionsFromStateOrAnyState) {
  struct Case {
    const char* start;
    std::vector<const char*> triggers;
    const char* expected;
    std::vector<const char*> stillSet;
  };
  const Case cases[] = {
      {"Idle", {"Start"}, "Spin", {}},
      {"Spin", {"Start"}, "Spin", {"Start"}},  // nothing leaves Spin on Start: it waits
      {"Idle", {"Die"}, "Dead", {}},
      {"Spin", {"Die"}, "Dead", {}},
      {"Dead", {"Die"}, "Dead", {"Die"}},             // any-state does not restart its target
      {"Idle", {"Start", "Die"}, "Dead", {"Start"}},  // any-state transitions come first
  };
  for (const Case& c : cases) {
    Animator& a = Make(Machine());
    a.Play(c.start);
    Frames(1);
    for (const char* t : c.triggers) a.SetTrigger(t);
    Frames(1);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName(c.expected)) << c.start << " -> " << c.expected;
    for (const char* t : {"Start", "Die", "Back"}) {
      const bool expectSet = std::find_if(c.stillSet.begin(), c.stillSet.end(),
                                          [&](const char* s) { return std::string(s) == t; }) != c.stillSet.end();
      EXPECT_EQ(a.IsTriggerSet(t), expectSet) << c.start << ": " << t;
    }
    scene->Destroy(a.gameObject());
  }
}

TEST_F(AnimatorFixture, TriggerIsUsedUpByOneTransition) {
  Animator& a = Make(Machine());
  a.SetTrigger("Start");
  a.SetTrigger("Start");
  Frames(1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Spin"));
  a.Play("Idle");
  Frames(3);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorFixture, ResetTriggerCancelsIt) {
  Animator& a = Make(Machine());
  a.SetTrigger("Start");
  a.ResetTrigger("Start");
  Frames(1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorFixture, EnteredStateStartsAtZeroAndPlaysTheFrame) {
  Animator& a = Make(Machine());
  Frames(3);
  a.SetTrigger("Start");
  Frames(1);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-5f);
}

TEST_F(AnimatorFixture, ExitTimeWaitsAndCarriesTheRestOfTheFrame) {
  Animator& a = Make(Machine());
  a.Play("Spin");
  a.SetTrigger("Back");
  Frames(3, 0.3f);  // 0.9 s: not yet at the end of the pass
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Spin"));
  EXPECT_TRUE(a.IsTriggerSet("Back"));
  Frames(1, 0.3f);  // reaches 1.0 after 0.1 s; the other 0.2 s play in Idle (2 s long)
  const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
  EXPECT_TRUE(info.IsName("Idle"));
  EXPECT_NEAR(info.normalizedTime, 0.1f, 1e-4f);
  EXPECT_FALSE(a.IsTriggerSet("Back"));
}

TEST_F(AnimatorFixture, ExitTimeAlreadyPassedFiresAtOnce) {
  Animator& a = Make(Machine());
  a.Play("Spin", 0, 1.5f);
  a.SetTrigger("Back");
  Frames(1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorFixture, StateWithoutTriggerLeavesAtItsExitTime) {
  Animator& a = Make(Machine());
  int landed = 0;
  a.AddEventListener("Landed", [&] { ++landed; });
  a.Play("Strike");
  Frames(4);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Strike"));
  Frames(2);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_EQ(landed, 1);  // the event at the exit time fires before the state is left
}

TEST_F(AnimatorFixture, PlayOnlyRestartsWhenGivenATime) {
  struct Case {
    const char* play;
    float time;  // NaN: no start time
    const char* expected;
    float expectedTime;
  };
  const float none = std::numeric_limits<float>::quiet_NaN();
  // Each case starts with Walk (2 s loop) 0.8 s in, i.e. at 0.4.
  const Case cases[] = {
      {"Walk", none, "Walk", 0.4f},                                   // already playing: left alone
      {"Walk", 0.0f, "Walk", 0.0f},                                   // a start time jumps, even in the playing state
      {"Walk", 1.75f, "Walk", 1.75f},  {"Once", none, "Once", 0.0f},  // another state starts at its beginning
      {"Once", 0.6f, "Once", 0.6f},    {"Once", 3.0f, "Once", 1.0f},  // clamped for a state that does not loop
      {"Missing", none, "Walk", 0.4f},
  };
  for (const Case& c : cases) {
    Animator& a = Make(Basic());
    Frames(8);
    a.Play(c.play, 0, c.time);
    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName(c.expected)) << c.play << " at " << c.time;
    EXPECT_NEAR(info.normalizedTime, c.expectedTime, 1e-4f) << c.play << " at " << c.time;
    scene->Destroy(a.gameObject());
  }
}

namespace {

struct EventCase {
  bool loop;
  float eventTime;
  float startTime;
  std::vector<float> steps;  // seconds handed to Advance, one call each
  int expected;
};

}  // namespace

TEST_F(AnimatorFixture, EventsFireOncePerCrossing) {
  // One state of 1 s; Advance is called directly so frames longer than the clock allows work.
  const EventCase cases[] = {
      {true, 0.5f, 0.0f, {0.4f}, 0},
      {true, 0.5f, 0.0f, {0.4f, 0.2f}, 1},
      {true, 0.5f, 0.0f, {0.5f, 0.0f, 0.0f}, 1},  // landing exactly on it counts once
      {true, 0.5f, 0.0f, {0.3f, 0.3f, 0.3f, 0.3f}, 1},
      {true, 0.5f, 0.0f, {1.2f}, 1},
      {true, 0.5f, 0.0f, {2.6f}, 3},               // one long frame crossing three passes
      {true, 0.5f, 0.0f, {0.6f, 1.0f, 1.0f}, 3},   // once per loop
      {true, 0.0f, 0.0f, {0.1f}, 1},               // an event at the start fires on entering
      {true, 0.0f, 0.0f, {0.1f, 1.0f}, 2},         // and at the start of every pass
      {true, 0.5f, 0.5f, {0.1f}, 1},               // a jump onto the event's time
      {false, 0.9f, 0.0f, {5.0f, 1.0f, 1.0f}, 1},  // a finished state fires nothing more
      {false, 1.0f, 0.0f, {0.5f, 0.5f, 0.5f}, 1},
  };
  for (const EventCase& c : cases) {
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("S", 1.0f, c.loop).AddEvent(c.eventTime, "Ping");
    Animator& a = Make(controller);
    a.Play("S", 0, c.startTime);
    int count = 0;
    a.AddEventListener("Ping", [&] { ++count; });
    for (float s : c.steps) a.Advance(s);
    std::string steps;
    for (float s : c.steps) steps += std::to_string(s) + " ";
    EXPECT_EQ(count, c.expected) << "loop=" << c.loop << " event=" << c.eventTime << " start=" << c.startTime
                                 << " steps=" << steps;
    scene->Destroy(a.gameObject());
  }
}

TEST_F(AnimatorFixture, EventsFireInTheOrderCrossed) {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState("S", 1.0f, true).AddEvent(0.7f, "B").AddEvent(0.2f, "A");
  Animator& a = Make(controller);
  std::string order;
  a.AddEventListener("A", [&] { order += 'A'; });
  a.AddEventListener("B", [&] { order += 'B'; });
  a.Play("S", 0, 0.5f);
  a.Advance(1.0f);  // 0.5 → 1.5 crosses B at 0.7, then A at 1.2
  EXPECT_EQ(order, "BA");
}

TEST_F(AnimatorFixture, ListenersFollowTheCallbackId) {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState("S", 1.0f, true).AddEvent(0.5f, "Swing", 42);
  Animator& a = Make(controller);
  int byId = 0;
  int byName = 0;
  a.AddEventListener(42, [&] { ++byId; });
  a.AddEventListener("Swing", [&] { ++byName; });
  a.Advance(0.6f);
  EXPECT_EQ(byId, 1);
  EXPECT_EQ(byName, 0);
}

TEST_F(AnimatorFixture, RemovedListenersAndDisabledAnimatorsHearNothing) {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState("S", 0.5f, true).AddEvent(0.5f, "Ping");
  Animator& a = Make(controller);
  int kept = 0;
  int removed = 0;
  a.AddEventListener("Ping", [&] { ++kept; });
  const int id = a.AddEventListener("Ping", [&] { ++removed; });
  a.RemoveEventListener(id);
  Frames(3);  // 0.3 s: crosses 0.5 of a 0.5 s pass once
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(removed, 0);
  a.SetEnabled(false);
  Frames(10);
  EXPECT_EQ(kept, 1);
}

TEST_F(AnimatorFixture, ListenerMayRemoveItselfAndPlay) {
  auto controller = Machine();
  Animator& a = Make(controller);
  int calls = 0;
  int id = 0;
  id = a.AddEventListener("Landed", [&] {
    ++calls;
    a.RemoveEventListener(id);
    a.Play("Strike", 0, 0.0f);
  });
  a.Play("Strike");
  Frames(6);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo().IsName("Strike"));
}

TEST_F(AnimatorFixture, LayersPlayIndependentlyAndPoseInOrder) {
  auto c = std::make_shared<AnimatorController>();
  std::string poses;
  const int upper = c->AddLayer("Upper");
  c->AddState("Base", 1.0f, true).SetPose([&](Animator&, float, float) { poses += 'b'; });
  c->AddState("Wave", 2.0f, true, upper).SetPose([&](Animator&, float, float) { poses += 'u'; });
  Animator& a = Make(c);
  Frames(5);
  EXPECT_EQ(a.layerCount(), 2);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(1).normalizedTime, 0.25f, 1e-5f);
  EXPECT_EQ(poses, "bububububu");  // one base then upper pose per frame
}

TEST_F(AnimatorFixture, PoseHearsTimeInTheStateThisUpdate) {
  auto c = std::make_shared<AnimatorController>();
  std::vector<std::pair<float, float>> calls;  // normalised time, delta
  c->AddState("A", 1.0f, false);
  c->AddState("B", 1.0f, true).SetPose([&](Animator&, float t, float dt) { calls.emplace_back(t, dt); });
  c->AddTransition("A", "B", "", 0.5f);
  Animator& a = Make(c);
  a.speed = 2.0f;
  a.Advance(0.3f);  // 0.6 animator seconds: 0.5 in A, 0.1 in B
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0].first, 0.1f, 1e-5f);
  EXPECT_NEAR(calls[0].second, 0.1f, 1e-5f);
}

TEST_F(AnimatorFixture, ControllerRejectsBrokenDefinitions) {
  int errors = 0;
  const int listener = Log::AddListener([&](Log::Level level, std::string_view) {
    if (level == Log::Level::Error) ++errors;
  });
  AnimatorController c;
  c.AddState("A", 1.0f);
  EXPECT_FALSE(c.AddTransition("A", "Nowhere", "Go"));
  EXPECT_FALSE(c.AddTransition("A", "A", ""));  // neither trigger nor exit time
  EXPECT_FALSE(c.AddAnyStateTransition("Nowhere", "Go"));
  c.AddFloat("Speed");
  EXPECT_EQ(c.AddTrigger("Speed"), -1);
  AnimatorState& again = c.AddState("A", 5.0f);
  EXPECT_FLOAT_EQ(again.length(), 1.0f);  // the first definition stays
  EXPECT_EQ(c.layer(0).states.size(), 1u);
  EXPECT_EQ(errors, 5);
  Log::RemoveListener(listener);
}

TEST_F(AnimatorFixture, SystemRunsAnimatorsInCreationOrder) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("S", 1.0f, true).AddEvent(0.5f, "Ping");
  std::string order;
  std::vector<Animator*> animators;
  for (const char* name : {"first", "second", "third"}) {
    Animator& a = Make(c, name);
    a.AddEventListener("Ping", [&order, name] { order += name[0]; });
    animators.push_back(&a);
  }
  // Re-enabling must not move an animator to the back of the queue.
  animators[0]->SetEnabled(false);
  animators[0]->SetEnabled(true);
  Frames(6);
  EXPECT_EQ(order, "fst");
  EXPECT_EQ(scene->GetSystem<AnimationSystem>().animatorCount(), 3u);
  scene->Destroy(animators[1]->gameObject());
  Frames(1);
  EXPECT_EQ(scene->GetSystem<AnimationSystem>().animatorCount(), 2u);
}

/*
 * Checks when the engine calls component hooks, resumes coroutines, destroys objects and resets
 * its clock. Recorder appends "tag:hook" to the log that gLog points at, and the fixture points
 * gLog at its own vector before a scene is loaded. A test then drives frames by hand and compares
 * the log, often clearing it first so that only the step under test remains. Waiter notes the
 * frame number in which its wait ended.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// Null outside a running test, in which case Recorder logs nothing.
std::vector<std::string>* gLog = nullptr;

class Recorder : public Component {
 public:
  explicit Recorder(std::string tag) : _tag(std::move(tag)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override {
    Add("Update");
    // Starts the routine once, from the first Update, so later frames don't pile up further
    // copies.
    if (!_routineStarted) {
      _routineStarted = true;
      StartCoroutine(Tick());
    }
  }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }

 private:
  Routine Tick() {
    for (;;) {
      // Waits before logging, so "Routine" first appears in the frame after the one that started
      // it. The loop has no end of its own; the engine has to stop it.
      co_await NextFrame{};
      Add("Routine");
    }
  }
  void Add(const char* what) {
    if (gLog) gLog->push_back(_tag + ":" + what);
  }
  std::string _tag;
  bool _routineStarted = false;
};

struct EngineFixture : ::testing::Test {
  std::vector<std::string> log;
  Engine engine;
  Scene* scene = nullptr;

  void SetUp() override {
    gLog = &log;
    engine.AddScene({"test", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
  }
  // Runs before the members are destroyed, so hooks called while the engine goes down are not
  // recorded and gLog doesn't outlive the vector it points at.
  void TearDown() override { gLog = nullptr; }
};

}  // namespace

TEST_F(EngineFixture, HooksRunInEngineOrder) {
  auto& go = scene->CreateGameObject("a");
  go.AddComponent<Recorder>("a");
  // Both hooks run inside AddComponent, before a frame has passed; Start waits for the first
  // frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  log.clear();
  // 1/60 s frames with a 0.02 s step: the first frame has no fixed step, the second has one.
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));
  log.clear();
  // Two frames add up to 0.033 s, enough for one 0.02 s step. The routine resumes between Update
  // and LateUpdate.
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:FixedUpdate", "a:Update", "a:Routine", "a:LateUpdate"}));
}

TEST_F(EngineFixture, AwakeWaitsForFirstActivationAndStartForEnabled) {
  auto& go = scene->CreateGameObject("a");
  go.SetActive(false);
  auto& rec = go.AddComponent<Recorder>("a");
  EXPECT_TRUE(log.empty());
  rec.SetEnabled(false);
  go.SetActive(true);
  // Activation wakes even a disabled component, but OnEnable and Start stay back until it is
  // enabled.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake"}));
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake"}));  // disabled: no Start, no Update
  rec.SetEnabled(true);
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(log[1], "a:OnEnable");
  EXPECT_EQ(log[2], "a:Start");
}

TEST_F(EngineFixture, BatchDefersAwakeUntilTheTreeIsBuilt) {
  Template tmpl = [](Scene& s) -> GameObject& {
    auto& root = s.CreateGameObject("root");
    root.AddComponent<Recorder>("root");
    auto& child = s.CreateGameObject("child", &root.transform());
    child.AddComponent<Recorder>("child");
    // Runs inside the template, after both recorders are added: no hook may have fired while the
    // tree is still being built.
    EXPECT_TRUE(gLog->empty());
    return root;
  };
  auto& root = scene->Instantiate(tmpl, {1, 2, 3});
  EXPECT_EQ(log, (std::vector<std::string>{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));
  // The child has no offset of its own, so its world y is the 2 that Instantiate gave the root.
  EXPECT_FLOAT_EQ(root.transform().GetChild(0)->position().y, 2.0f);
}

TEST_F(EngineFixture, HandlesReadNoneAfterEndOfFrameDestruction) {
  auto& parent = scene->CreateGameObject("p");
  auto& child = scene->CreateGameObject("c", &parent.transform());
  auto& rec = child.AddComponent<Recorder>("c");
  Ref<GameObject> parentRef(&parent);
  Ref<Recorder> recRef(&rec);
  // Handles to an object, a component and a transform are all tested, the last two on the child,
  // which must go along with its parent.
  Ref<Transform> childTransform(&child.transform());
  scene->Destroy(parent);
  EXPECT_TRUE(parentRef);  // destruction waits for the end of the frame
  engine.Frame(1.0f / 60.0f);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(recRef);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(recRef.Get(), nullptr);
  EXPECT_EQ(log.back(), "c:OnDestroy");
}

TEST_F(EngineFixture, DeactivationStopsRoutinesButDisablingDoesNot) {
  auto& go = scene->CreateGameObject("a");
  auto& rec = go.AddComponent<Recorder>("a");
  // The first frame starts the routine and the second resumes it, so it is running before the
  // component is disabled.
  engine.StepFrames(2);
  rec.SetEnabled(false);
  log.clear();
  engine.StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Routine"}));
  go.SetActive(false);
  log.clear();
  engine.StepFrames(3);
  EXPECT_TRUE(log.empty());
}

TEST_F(EngineFixture, FindSkipsInactiveObjects) {
  auto& a = scene->CreateGameObject("a");
  a.AddComponent<Recorder>("a");
  auto& b = scene->CreateGameObject("b");
  auto& rb = b.AddComponent<Recorder>("b");
  a.SetActive(false);
  // a was made first, so getting b's recorder shows that a was passed over for being inactive.
  EXPECT_EQ(scene->FindObjectOfType<Recorder>(), &rb);
  EXPECT_EQ(a.GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(a.GetComponentInChildren<Recorder>(true), nullptr);
}

namespace {
// Start runs in the first frame, not in AddComponent, which leaves the test time to set the public
// fields first.
class Waiter : public Component {
 public:
  std::vector<std::int64_t> frames;
  bool realtime = false;
  float seconds = 1.0f;
  void Start() override { StartCoroutine(Run()); }
  Routine Run() {
    if (realtime) {
      co_await WaitForSecondsRealtime{seconds};
    } else {
      co_await WaitForSeconds{seconds};
    }
    frames.push_back(time().frameCount());
  }
};
}  // namespace

TEST_F(EngineFixture, WaitsCountGameOrRealTimeUnderTimeScale) {
  struct Case {
    bool realtime;
    float timeScale;
    std::int64_t expectedFrame;
  };
  // Started in frame 1 (time 1/60): one second later is frame 61 at full speed.
  for (const Case& c : {Case{false, 1.0f, 61}, Case{false, 0.5f, 121}, Case{true, 0.5f, 61}}) {
    // Loading again restarts the frame count, so the expected frames hold for each case. The scene
    // pointer must be fetched anew, as the old scene is gone.
    engine.LoadScene(0);
    scene = engine.activeScene();
    engine.time().SetTimeScale(c.timeScale);
    auto& w = scene->CreateGameObject("w").AddComponent<Waiter>();
    w.realtime = c.realtime;
    // Long enough for the slowest case: at half speed one game second takes 120 frames, from frame
    // 1 to 121. The real-time wait ignores the scale and ends at 61.
    engine.StepFrames(200);
    ASSERT_EQ(w.frames.size(), 1u);
    EXPECT_EQ(w.frames[0], c.expectedFrame) << "realtime=" << c.realtime << " scale=" << c.timeScale;
  }
}

TEST_F(EngineFixture, FrameTimeIsClamped) {
  engine.Frame(10.0f);
  EXPECT_FLOAT_EQ(engine.time().deltaTime(), 1.0f / 3.0f);
  // Not-a-number counts as no time passed, so it can't spread into the clock.
  engine.Frame(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(engine.time().deltaTime(), 0.0f);
}

TEST_F(EngineFixture, SceneLoadStartsAfresh) {
  scene->CreateGameObject("keep").AddComponent<Recorder>("x");
  engine.time().SetTimeScale(0.5f);
  engine.LoadScene(0);
  // Asks the engine for the scene, since the fixture's pointer still refers to the one just
  // replaced.
  EXPECT_EQ(engine.activeScene()->Find("keep"), nullptr);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_EQ(log.back(), "x:OnDestroy");
}

/*
 * Steps an engine frame by frame and checks what a paused clock holds still and what it lets run.
 * The first test snapshots the clock, counters and tweens just before SetPaused(true), runs a
 * second of paused frames, compares, then resumes and sees the waiting work finish. The second
 * test records a text trace from one busy component in two runs, one straight and one with a pause
 * in it, and requires equal traces. Both rely on StepFrames advancing a fixed sixtieth of a second
 * per frame, so durations can be counted in frames.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"

using namespace engine;

namespace {

// Counts its hooks and what its routines saw.
class Counter : public Component {
 public:
  int starts = 0, fixedSteps = 0, updates = 0, lateUpdates = 0;
  void Start() override { ++starts; }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
};

struct PauseFixture : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    // An empty scene body is enough, as the test creates its own objects later. The scene pointer
    // is read after LoadScene, and the engine keeps ownership.
    engine.AddScene({"test", [](Scene&) {}});
    engine.LoadScene(0);
    scene = engine.activeScene();
  }
  Time& clock() { return engine.time(); }
};

TEST_F(PauseFixture, APausedClockStopsTheGameWhileMenusKeepTheirRealClock) {
  auto& world = scene->CreateGameObject("World").AddComponent<Counter>();
  auto& menu = scene->CreateGameObject("Menu").AddComponent<Counter>();
  menu.updateWhilePaused = true;
  float scaled = 0.0f, unscaled = 0.0f, menuFade = 0.0f;
  // Three identical two-second linear tweens that differ in their clock alone: scaled game time,
  // unscaled time, and unscaled time that also runs through a pause. Any difference between their
  // values therefore comes from the clock.
  scene->tweens().To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 2.0f).SetEase(Ease::Linear);
  scene->tweens().To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 2.0f).SetEase(Ease::Linear).SetUpdate(true);
  scene->tweens().To([&] { return menuFade; }, [&](float v) { menuFade = v; }, 1.0f, 2.0f).SetEase(Ease::Linear).SetUpdateWhilePaused();
  std::vector<std::string> resumed;
  // A coroutine lambda reads its captures through the closure object, so the closure has to
  // outlive the routine. Keeping it in a named local does that; a temporary would be gone at the
  // first resume.
  auto waits = [&]() -> Routine {
    co_await WaitForSeconds{0.5f};
    resumed.push_back(fmt::format("game {:.2f}", clock().time()));
    co_await WaitForSecondsRealtime{0.5f};
    resumed.push_back(fmt::format("real {:.2f}", clock().unscaledTime()));
  };
  world.StartCoroutine(waits());
  bool worldCall = false, menuCall = false;
  // Same delay twice; the last argument is what lets the second call fire during the pause. By the
  // pause 0.2 s have passed, so neither is due yet.
  scene->InvokeRealtime(0.4f, [&] { worldCall = true; });
  scene->InvokeRealtime(0.4f, [&] { menuCall = true; }, nullptr, true);
  clock().SetTimeScale(0.5f);  // a slow-motion dip is under way when the pause comes

  engine.StepFrames(12);  // 0.2 s
  const double gameTime = clock().time(), unscaledTime = clock().unscaledTime();
  const std::int64_t frames = clock().frameCount();
  const int fixedSteps = world.fixedSteps, updates = world.updates;
  const float scaledAt = scaled, unscaledAt = unscaled;
  ASSERT_GT(fixedSteps, 0);

  clock().SetPaused(true);
  // Something made while paused (a menu opening) waits for its Start unless it runs while paused.
  auto& late = scene->CreateGameObject("Late").AddComponent<Counter>();
  auto& lateMenu = scene->CreateGameObject("LateMenu").AddComponent<Counter>();
  lateMenu.updateWhilePaused = true;
  engine.StepFrames(60);  // a second of real time, paused

  EXPECT_EQ(clock().time(), gameTime);
  EXPECT_EQ(clock().unscaledTime(), unscaledTime);
  EXPECT_EQ(clock().frameCount(), frames) << "paused frames are not the game's frames";
  // Real time and unscaled time ran together until the pause, so the gap between them is exactly
  // the paused second: 60 frames of 1/60 s.
  EXPECT_NEAR(clock().realtime(), unscaledTime + 1.0, 1e-6);
  EXPECT_EQ(clock().deltaTime(), 0.0f);
  EXPECT_EQ(clock().unscaledDeltaTime(), 0.0f);
  EXPECT_NEAR(clock().realDeltaTime(), 1.0f / 60.0f, 1e-6f);
  EXPECT_EQ(clock().timeScale(), 0.5f) << "the dip waits, untouched";
  EXPECT_EQ(world.fixedSteps, fixedSteps) << "no physics while paused";
  EXPECT_EQ(world.updates, updates);
  // Both counters ran the same frames before the pause, so the world's count serves as the menu's
  // baseline.
  EXPECT_EQ(menu.updates, updates + 60);
  EXPECT_EQ(menu.lateUpdates, updates + 60);
  EXPECT_EQ(late.starts, 0);
  EXPECT_EQ(lateMenu.starts, 1);
  EXPECT_EQ(scaled, scaledAt);
  EXPECT_EQ(unscaled, unscaledAt) << "unscaled tweens (the dip itself) stop too";
  EXPECT_NEAR(menuFade, 0.6f, 1e-3f) << "0.2 s before the pause and 1 s in it";
  EXPECT_TRUE(resumed.empty()) << "routines wait on game time";
  EXPECT_FALSE(worldCall) << "delayed calls on the game's real clock wait";
  EXPECT_TRUE(menuCall);

  clock().SetPaused(false);
  engine.StepFrames(1);
  EXPECT_EQ(clock().frameCount(), frames + 1);
  EXPECT_EQ(late.starts, 1);
  EXPECT_GT(world.fixedSteps + world.updates, fixedSteps + updates);
  // With the frame above this makes two seconds. At half speed the 0.5 s game wait ends 60
  // unpaused frames from the start and the real wait 30 later, well within the 132 run in total.
  engine.StepFrames(119);  // half speed: the half second of game time takes a second
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_EQ(resumed[0], "game 0.50") << "the half second of game time still counts from the start";
  EXPECT_TRUE(worldCall);
}

// A little world with everything that keeps time: fixed steps, a slow-motion dip on the time
// scale, routines on game and real time, delayed calls and draws from the scene's random.
class Clockwork : public Component {
 public:
  std::vector<std::string>* trace = nullptr;
  int fixed = 0;
  void Start() override {
    StartCoroutine(Beat());
    scene().InvokeRealtime(0.9f, [this] { Note("call"); }, lifeToken());
  }
  void FixedUpdate() override { ++fixed; }
  void Update() override {
    // The tween runs on unscaled time because it writes the time scale: on scaled time it would
    // slow itself down. Two yoyo loops of 0.5 s take it down and back in one second, about frames
    // 30 to 90.
    if (time().frameCount() == 30) {
      Time* clock = &time();
      scene().tweens().To([clock] { return clock->timeScale(); }, [clock](float s) { clock->SetTimeScale(s); }, 0.25f, 0.5f)
          .SetLoops(2, LoopType::Yoyo)
          .SetUpdate(true)
          .OnComplete([this] { Note("dip over"); });
    }
    // The draw makes extra updates visible: one Update during a pause would consume a random
    // number and shift the later ones, besides adding an entry.
    Note(fmt::format("scale {:.4f} fixed {} draw {}", time().timeScale(), fixed, random().Range(0, 1000)));
  }

 private:
  Routine Beat() {
    for (;;) {
      co_await WaitForSeconds{0.3f};
      Note("beat");
      co_await WaitForSecondsRealtime{0.2f};
      Note("real beat");
    }
  }
  void Note(const std::string& what) {
    trace->push_back(fmt::format("{} t={:.5f} ut={:.5f}: {}", time().frameCount(), time().time(), time().unscaledTime(), what));
  }
};

std::vector<std::string> RunClockwork(int before, int paused, int after) {
  std::vector<std::string> trace;
  Engine engine(EngineSettings{.seed = 3});
  // The trace pointer is set after AddComponent returns, so this depends on Start and Update
  // running later than the scene body; Note does not check it for null.
  engine.AddScene({"clockwork", [&trace](Scene& s) { s.CreateGameObject("Clock").AddComponent<Clockwork>().trace = &trace; }});
  engine.LoadScene(0);
  engine.StepFrames(before);
  engine.time().SetPaused(true);
  engine.StepFrames(paused);
  engine.time().SetPaused(false);
  engine.StepFrames(after);
  return trace;
}

TEST(PausedClock, AResumedRunGoesOnExactlyAsAnUnpausedOne) {
  const std::vector<std::string> straight = RunClockwork(150, 0, 0);
  // Paused in the middle of the slow-motion dip, between a beat and its real-time half.
  const std::vector<std::string> paused = RunClockwork(45, 200, 105);
  ASSERT_EQ(straight.size(), paused.size());
  for (std::size_t i = 0; i < straight.size(); ++i) ASSERT_EQ(straight[i], paused[i]) << "entry " << i;
  const auto saw = [&](const char* what) {
    return std::any_of(straight.begin(), straight.end(), [&](const std::string& e) { return e.ends_with(what); });
  };
  // Equal traces would prove little if these events had not happened, so their presence is checked
  // too.
  EXPECT_TRUE(saw("dip over") && saw("call") && saw("real beat")) << "the run covers every kind of timing";
}

}  // namespace

/*
 * Checks how tweens and delayed calls turn elapsed time into values, completions and an inactive
 * handle. Each test hands the manager a getter and a setter for a local or fixture variable, then
 * advances time by hand through Update, which takes the scaled step first and the unscaled step
 * second. The start value is read when the tween first moves, so a test can still change the
 * variable between creating the tween and stepping it. Values on the way are compared with a
 * tolerance or as float-equal, while final values must mostly match exactly.
 */
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

// One float property with counters, tweened by a manager on a fixed frame step.
class TweenValueTest : public ::testing::Test {
 protected:
  // The callbacks count their calls, which lets a test tell an untouched value from one that was
  // rewritten with the same number. They capture the fixture, so the counters add up over all
  // tweens made in one test.
  TweenHandle FloatTo(float end, float duration) {
    return tweens.To([this] { ++reads; return value; }, [this](float v) { ++writes; value = v; }, end, duration);
  }

  // Same dt on both clocks.
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) tweens.Update(dt, dt);
  }

  TweenManager tweens;
  float value = 0.0f;
  int reads = 0;
  int writes = 0;
};

TEST_F(TweenValueTest, LinearTweenAtSixtyFramesPerSecondTracksTimeAndEndsOnTheLastFrame) {
  TweenHandle tween = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear);
  for (int frame = 1; frame < 60; ++frame) {
    Step(1.0f / 60.0f);
    // The tolerance covers the rounding error that builds up from adding 1/60 again and again.
    ASSERT_NEAR(value, static_cast<float>(frame) / 60.0f, 1e-5f) << "frame " << frame;
    ASSERT_TRUE(tween.IsActive()) << "frame " << frame;
  }
  Step(1.0f / 60.0f);
  EXPECT_EQ(value, 1.0f);
  EXPECT_FALSE(tween.IsActive());
  // One write per frame, the last one included: the end value does not cost an extra write.
  EXPECT_EQ(writes, 60);
}

// Frame steps that are not exact in float must not push the end a frame late.
TEST_F(TweenValueTest, OneSecondTweenEndsOnFrameNumberFpsAtCommonFrameRates) {
  for (const int fps : {24, 30, 50, 60, 90, 120, 144}) {
    SCOPED_TRACE("fps " + std::to_string(fps));
    // The manager is shared by all rates, so the value goes back to 0 before the new tween reads
    // its start on the first step.
    value = 0.0f;
    int completions = 0;
    TweenHandle tween = FloatTo(3.0f, 1.0f).OnComplete([&] { ++completions; });
    // One frame short of a second, for example 23 of 24 frames or about 0.958 s, the tween must
    // still be running.
    Step(1.0f / static_cast<float>(fps), fps - 1);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);
    Step(1.0f / static_cast<float>(fps));
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(value, 3.0f);
  }
}

TEST_F(TweenValueTest, DefaultEaseIsOutQuad) {
  FloatTo(10.0f, 1.0f);
  Step(0.5f);
  // OutQuad is 1 - (1 - t)^2: t = 0.5 gives 0.75 and so 7.5, and t = 0.75 gives 0.9375 and so
  // 9.375.
  EXPECT_FLOAT_EQ(value, 7.5f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(value, 9.375f);
}

TEST_F(TweenValueTest, StartValueIsReadOnTheFirstUpdateNotAtCreation) {
  value = 2.0f;
  FloatTo(10.0f, 1.0f).SetEase(Ease::Linear);
  value = 4.0f;  // moved by someone else before the first frame
  EXPECT_EQ(reads, 0);
  Step(0.5f);
  // From the moved start 4 the way to 10 is 6 long: 4 + 0.5 * 6 = 7, then 4 + 0.75 * 6 = 8.5.
  // Starting from 2 would give 6 here.
  EXPECT_FLOAT_EQ(value, 7.0f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(value, 8.5f);
  // Still one read after two steps: the start is kept, not fetched again each frame.
  EXPECT_EQ(reads, 1);
}

TEST_F(TweenValueTest, DelayWaitsWithoutTouchingTheValueThenStartsFromTheValueAfterIt) {
  int completions = 0;
  TweenHandle tween = FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { ++completions; });
  Step(0.25f);
  value = 6.0f;
  Step(0.125f);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(tween.IsActive());
  // 0.125 s of delay left; the rest of this frame already moves the tween.
  Step(0.625f);
  EXPECT_EQ(reads, 1);
  // Of the 0.625 s step, 0.125 s finishes the delay and 0.5 s moves the tween, so 6 + 0.5 * 4 = 8.
  EXPECT_FLOAT_EQ(value, 8.0f);
  Step(0.5f);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenValueTest, ZeroDurationJumpsToTheEndOnTheFirstUpdate) {
  int completions = 0;
  FloatTo(5.0f, 0.0f).OnComplete([&] { ++completions; });
  // Even with no duration, creating the tween writes nothing; the jump waits for an update.
  EXPECT_EQ(value, 0.0f);
  Step(0.016f);
  EXPECT_EQ(value, 5.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST(TweenClock, ScaledAndUnscaledTweensFollowTheirOwnClockUnderHalfTimeScale) {
  TweenManager tweens;
  float game = 0.0f;
  float menu = 0.0f;
  int gameCalls = 0;
  int menuCalls = 0;
  TweenHandle scaled = tweens.To([&] { return game; }, [&](float v) { game = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
  TweenHandle unscaled =
      tweens.To([&] { return menu; }, [&](float v) { menu = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  // The scaled call needs 0.5 s of game time, which is 1 s of real time or eight frames here. The
  // one flagged true counts real time and fires after four.
  tweens.DelayedCall(0.5f, [&] { ++gameCalls; });
  tweens.DelayedCall(0.5f, [&] { ++menuCalls; }, true);

  constexpr float timeScale = 0.5f;
  // Each frame of 0.125 s real time advances the scaled clock by only 0.0625 s.
  const auto frame = [&](float realDt) { tweens.Update(realDt * timeScale, realDt); };
  for (int i = 0; i < 4; ++i) frame(0.125f);
  EXPECT_FLOAT_EQ(game, 0.25f);
  EXPECT_FLOAT_EQ(menu, 0.5f);
  EXPECT_EQ(gameCalls, 0);
  EXPECT_EQ(menuCalls, 1);

  for (int i = 0; i < 4; ++i) frame(0.125f);
  EXPECT_FLOAT_EQ(game, 0.5f);
  EXPECT_EQ(menu, 1.0f);
  EXPECT_FALSE(unscaled.IsActive());
  EXPECT_TRUE(scaled.IsActive());
  EXPECT_EQ(gameCalls, 1);

  for (int i = 0; i < 8; ++i) frame(0.125f);
  EXPECT_EQ(game, 1.0f);
  EXPECT_FALSE(scaled.IsActive());
}

TEST(TweenIntValue, RoundsHalfToEven) {
  struct Case {
    int start;
    int end;
    float elapsed;  // of a one-second linear tween
    int expected;
  };
  // Ties go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2, 3.5 to 4. The rounding applies to
  // the interpolated value, not to the distance travelled: 1 -> 2 at half way is 1.5 and gives 2,
  // whereas rounding the distance 0.5 to 0 would give 1.
  const Case cases[] = {
      {0, 1, 0.5f, 0},   {0, 3, 0.5f, 2},   {0, 5, 0.5f, 2},    {0, 7, 0.5f, 4},  {0, -5, 0.5f, -2},
      {0, -3, 0.5f, -2}, {0, 10, 0.25f, 2}, {0, 10, 0.75f, 8},  {1, 2, 0.5f, 2},  {2, 3, 0.5f, 2},
      {10, 0, 0.5f, 5},  {0, 10, 0.3f, 3},  {0, 100, 0.0f, 0},  {0, 9, 1.0f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end) + " at " + std::to_string(c.elapsed));
    TweenManager tweens;
    int value = c.start;
    tweens.To([&] { return value; }, [&](int v) { value = v; }, c.end, 1.0f).SetEase(Ease::Linear);
    tweens.Update(c.elapsed, c.elapsed);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(TweenVectorValues, Vec3AndColourInterpolatePerComponentAndEndExactly) {
  TweenManager tweens;
  glm::vec3 position(1.0f, 2.0f, 3.0f);
  glm::vec4 colour(1.0f, 1.0f, 1.0f, 1.0f);
  const glm::vec3 targetPosition(0.3f, -0.7f, 11.1f);
  const glm::vec4 targetColour(0.1f, 0.2f, 0.3f, 0.0f);
  tweens.To([&] { return position; }, [&](const glm::vec3& v) { position = v; }, targetPosition, 1.0f)
      .SetEase(Ease::Linear);
  // This getter returns a reference and the setter takes its argument by value, unlike the pair
  // above, so both forms have to be accepted.
  tweens.To([&]() -> const glm::vec4& { return colour; }, [&](glm::vec4 v) { colour = v; }, targetColour, 1.0f)
      .SetEase(Ease::Linear);

  tweens.Update(0.5f, 0.5f);
  const glm::vec3 midPosition = (glm::vec3(1.0f, 2.0f, 3.0f) + targetPosition) * 0.5f;
  const glm::vec4 midColour = (glm::vec4(1.0f) + targetColour) * 0.5f;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(position[i], midPosition[i], 1e-5f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], midColour[i], 1e-5f);

  // With the 0.5 s already played, these eight steps reach 1.3 s. Running past the end must leave
  // exactly the target, with no overshoot.
  for (int i = 0; i < 7; ++i) tweens.Update(0.1f, 0.1f);  // unrounded steps
  tweens.Update(0.1f, 0.1f);
  EXPECT_EQ(position, targetPosition);
  EXPECT_EQ(colour, targetColour);
}

TEST(TweenQuatValue, SlerpsAtConstantAngularSpeedAndEndsExactly) {
  TweenManager tweens;
  // The glm constructor takes w first, so this is the identity rotation.
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::quat target = glm::angleAxis(glm::radians(120.0f), up);
  tweens.To([&] { return rotation; }, [&](const glm::quat& q) { rotation = q; }, target, 1.0f).SetEase(Ease::Linear);

  for (const float degrees : {30.0f, 60.0f, 90.0f}) {
    tweens.Update(0.25f, 0.25f);
    SCOPED_TRACE(degrees);
    // 120 degrees in one second is 30 per quarter. Normalised linear blending would fail this
    // check, reaching only about 27.8 degrees at the first one.
    EXPECT_NEAR(glm::degrees(glm::angle(rotation)), degrees, 1e-3f);
    EXPECT_NEAR(glm::length(rotation), 1.0f, 1e-5f);
    const glm::vec3 axis = glm::axis(rotation);
    EXPECT_NEAR(axis.y, 1.0f, 1e-4f);
  }
  tweens.Update(0.25f, 0.25f);
  EXPECT_EQ(rotation, target);
}

// Loops on a linear 0 -> 10 one-second tween, stepped by 0.1 s.
TEST(TweenLoops, CountTypeDurationAndFinalValue) {
  struct Case {
    int loops;
    LoopType type;
    float expectedEnd;
  };
  const Case cases[] = {
      {1, LoopType::Restart, 10.0f}, {3, LoopType::Restart, 10.0f}, {1, LoopType::Yoyo, 10.0f},
      {2, LoopType::Yoyo, 0.0f},     {3, LoopType::Yoyo, 10.0f},    {4, LoopType::Yoyo, 0.0f},
      {0, LoopType::Restart, 10.0f},  // zero loops plays once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loops) + (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
    TweenManager tweens;
    float value = 0.0f;
    int completions = 0;
    // Starts outside the 0 to 10 range, so a callback that never ran cannot pass for one that saw
    // 0.
    float valueAtCompletion = -1.0f;
    TweenHandle tween = tweens.To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
                            .SetEase(Ease::Linear)
                            .SetLoops(c.loops, c.type)
                            .OnComplete([&] {
                              ++completions;
                              valueAtCompletion = value;
                            });
    // Ten frames per loop, for example 30 for three loops; max makes zero loops count as one.
    const int frames = 10 * std::max(c.loops, 1);
    for (int frame = 1; frame < frames; ++frame) {
      tweens.Update(0.1f, 0.1f);
      ASSERT_TRUE(tween.IsActive()) << "frame " << frame;
      ASSERT_GE(value, 0.0f);
      ASSERT_LE(value, 10.0f);
    }
    EXPECT_EQ(completions, 0);
    tweens.Update(0.1f, 0.1f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(value, c.expectedEnd);
    EXPECT_EQ(completions, 1);
    // The final value has to be written before the completion callback runs.
    EXPECT_EQ(valueAtCompletion, c.expectedEnd);
    // One more step after the end must not complete the tween a second time.
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(completions, 1);
  }
}

TEST(TweenLoops, RestartJumpsBackWhileYoyoTurnsAround) {
  struct Case {
    LoopType type;
    float at1_25;
    float at1_75;
  };
  // At 1.25 s the second loop is a quarter done: Restart is at 2.5 again, Yoyo is on its way back
  // at 10 - 2.5 = 7.5.
  for (const Case& c : {Case{LoopType::Restart, 2.5f, 7.5f}, Case{LoopType::Yoyo, 7.5f, 2.5f}}) {
    TweenManager tweens;
    float value = 0.0f;
    tweens.To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetLoops(2, c.type);
    // A single step that crosses the loop boundary must carry the extra 0.25 s into the second
    // loop.
    tweens.Update(1.25f, 1.25f);
    EXPECT_FLOAT_EQ(value, c.at1_25);
    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(value, c.at1_75);
  }
}

TEST(TweenLoops, YoyoWithTwoLoopsRetracesTheSameCurveOverTwiceTheDurationAndEndsAtTheStart) {
  TweenManager tweens;
  float value = 3.0f;
  int completions = 0;
  std::vector<float> samples;
  TweenHandle tween = tweens.To([&] { return value; }, [&](float v) { value = v; }, 11.0f, 0.5f)
                          .SetEase(Ease::InCubic)  // lopsided, so a mirrored curve would show
                          .SetLoops(2, LoopType::Yoyo)
                          .OnComplete([&] { ++completions; });
  // Stored before any update, so samples[i] is the value after i frames and samples[8] is the
  // turning point at 0.5 s.
  samples.push_back(value);
  for (int frame = 1; frame <= 16; ++frame) {  // 16 frames of 1/16 s = 1 s = twice the duration
    tweens.Update(0.0625f, 0.0625f);
    samples.push_back(value);
    EXPECT_EQ(tween.IsActive(), frame < 16) << "frame " << frame;
  }
  EXPECT_EQ(value, 3.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(samples[8], 11.0f);
  // Compares frames equally far from the turn, for example k = 3 pairs samples[5] with
  // samples[11].
  for (int k = 1; k < 8; ++k) EXPECT_FLOAT_EQ(samples[8 - k], samples[8 + k]) << "k " << k;
  // InCubic at t = 0.5 is 0.125, so the value is 3 + 0.125 * 8 = 4, well below the midpoint 7.
  EXPECT_LT(samples[4], 7.0f);  // InCubic is still low halfway through the first leg
}

TEST(TweenLoops, InfiniteLoopsNeverCompleteUntilKilledWithComplete) {
  TweenManager tweens;
  float value = 0.0f;
  int completions = 0;
  TweenHandle tween = tweens.To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.3f)
                          .SetLoops(-1, LoopType::Yoyo)
                          .OnComplete([&] { ++completions; });
  // 10000 steps of 0.0171 s are 171 s, or 570 loops of 0.3 s. The step does not divide the
  // duration evenly, so the turns fall at varying points within a frame.
  for (int i = 0; i < 10000; ++i) {
    tweens.Update(0.0171f, 0.0171f);
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 10.0f);
  }
  EXPECT_TRUE(tween.IsActive());
  EXPECT_EQ(completions, 0);
  tween.Kill(true);
  // Kill(true) writes the end value 10 whichever way the yoyo was heading, and runs the completion
  // callback once.
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive());
}

}  // namespace
}  // namespace engine

/*
 * Drives shake and punch tweens frame by frame and checks the values they write. Record builds a
 * tween around a caller's variable, steps the manager until the tween ends and returns the written
 * values, which the tests measure per axis against the strength or punch. End values are compared
 * with == because the tween must land on its start exactly, not nearly.
 */
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

std::string Describe(const glm::vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Runs a vec3 special tween made by `make` at 60 fps until it ends; returns every written value.
template <class Make>
std::vector<glm::vec3> Record(TweenManager& tweens, glm::vec3& value, Make make) {
  std::vector<glm::vec3> written;
  int completions = 0;
  // Getter and setter reach the caller's variable by reference and the completion callback a local
  // counter, so the tween must have ended before Record returns.
  TweenHandle tween = make([&] { return value; },
                           [&](const glm::vec3& v) {
                             value = v;
                             written.push_back(v);
                           })
                          .OnComplete([&] { ++completions; });
  // The cap of 600 frames is 10 s of tween time, so a tween that never ends fails the check below
  // instead of hanging the run.
  for (int frame = 0; frame < 600 && tween.IsActive(); ++frame) tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(completions, 1);
  return written;
}

TEST(TweenShake, StaysWithinStrengthPerAxisAndEndsExactlyOnTheStart) {
  struct Case {
    glm::vec3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
  };
  // Axes with zero strength must not move at all; a negative strength is limited by its absolute
  // value.
  const Case cases[] = {
      {{1.0f, 1.0f, 1.0f}, 10, 90.0f, true},   {{0.0f, 10.0f, 0.0f}, 10, 90.0f, true},
      {{2.0f, 0.0f, 5.0f}, 20, 45.0f, false},  {{-3.0f, 0.5f, 0.0f}, 10, 180.0f, true},
      {{4.0f, 4.0f, 4.0f}, 30, 0.0f, false},   {{1.0f, 2.0f, 3.0f}, 1, 90.0f, true},
  };
  const glm::vec3 start(3.0f, -4.0f, 5.0f);
  std::uint64_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE("strength " + Describe(c.strength) + " vibrato " + std::to_string(c.vibrato));
    TweenManager tweens(seed++);
    glm::vec3 value = start;
    const std::vector<glm::vec3> written = Record(tweens, value, [&](auto getter, auto setter) {
      return tweens.ShakeRotation(getter, setter, 0.5f, c.strength, c.vibrato, c.randomness, c.fadeOut);
    });
    // Stops here on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(value, start);
    EXPECT_EQ(written.back(), start);

    glm::vec3 widest(0.0f);
    for (const glm::vec3& v : written) {
      for (int axis = 0; axis < 3; ++axis) {
        const float offset = std::abs(v[axis] - start[axis]);
        widest[axis] = std::max(widest[axis], offset);
        if (c.strength[axis] == 0.0f) {
          ASSERT_EQ(v[axis], start[axis]) << "axis " << axis;
        } else {
          // Strength -3 permits offsets up to 3.0001 either way; the small margin absorbs float
          // rounding.
          ASSERT_LE(offset, std::abs(c.strength[axis]) + 1e-4f) << "axis " << axis << " at " << Describe(v);
        }
      }
    }
    // It really shook: on some axis it went at least half of the way out.
    float reached = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      // Strength -3 with a widest offset of 1.8 gives 0.6. Still axes are skipped, which also
      // avoids dividing by zero.
      if (c.strength[axis] != 0.0f) reached = std::max(reached, widest[axis] / std::abs(c.strength[axis]));
    }
    EXPECT_GT(reached, 0.5f);
  }
}

TEST(TweenShake, SameSeedReplaysTheSameShakeAndAnotherSeedDoesNot) {
  const auto shake = [](std::uint64_t seed) {
    // Each call builds its own manager, so no random state carries over from one run to the next.
    TweenManager tweens(seed);
    glm::vec3 value(0.0f);
    return Record(tweens, value, [&](auto getter, auto setter) {
      return tweens.ShakePosition(getter, setter, 0.4f, glm::vec3(1.0f, 0.5f, 1.0f));
    });
  };
  const std::vector<glm::vec3> first = shake(42);
  EXPECT_EQ(first, shake(42));
  EXPECT_NE(first, shake(43));
}

TEST(TweenShake, ShakesAroundTheValueItFindsWhenItStarts) {
  TweenManager tweens;
  glm::vec3 value(0.0f);
  TweenHandle shake =
      tweens.ShakePosition([&] { return value; }, [&](const glm::vec3& v) { value = v; }, 0.3f, glm::vec3(0.2f))
          .SetDelay(0.1f);
  value = glm::vec3(10.0f, 20.0f, 30.0f);  // moved before the shake begins
  while (shake.IsActive()) {
    tweens.Update(0.02f, 0.02f);
    // 10 * (axis + 1) gives 10, 20 and 30, the moved position. The value already rests there
    // during the delay, so the bound holds from the first update on.
    for (int axis = 0; axis < 3; ++axis) ASSERT_NEAR(value[axis], 10.0f * (axis + 1), 0.2f + 1e-4f);
  }
  EXPECT_EQ(value, glm::vec3(10.0f, 20.0f, 30.0f));
}

TEST(TweenPunch, SwingsOutFirstStaysWithinThePunchAndEndsOnTheStart) {
  struct Case {
    glm::vec3 punch;
    float elasticity;
  };
  const Case cases[] = {{{0.5f, 0.5f, 0.5f}, 1.0f}, {{0.0f, 0.8f, 0.0f}, 0.5f}, {{-0.3f, 0.0f, 0.6f}, 0.0f}};
  const glm::vec3 start(1.0f, 1.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE("punch " + Describe(c.punch) + " elasticity " + std::to_string(c.elasticity));
    TweenManager tweens;
    glm::vec3 scale = start;
    const std::vector<glm::vec3> written = Record(tweens, scale, [&](auto getter, auto setter) {
      return tweens.PunchScale(getter, setter, c.punch, 0.5f, 10, c.elasticity);
    });
    EXPECT_EQ(scale, start);
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE("axis " + std::to_string(axis));
      const float punch = c.punch[axis];
      // The first frame already moves towards the punch.
      if (punch != 0.0f) {
        // The product is positive only when both signs agree: punch -0.3 with an offset of -0.05
        // gives 0.015.
        EXPECT_GT((written.front()[axis] - start[axis]) * punch, 0.0f);
      }
      float furthestBack = 0.0f;
      for (const glm::vec3& v : written) {
        // The signed division puts both directions on one scale: punch -0.3 with offset -0.15
        // gives 0.5, and a swing to the other side comes out negative.
        const float along = punch == 0.0f ? 0.0f : (v[axis] - start[axis]) / punch;  // 1 = full punch
        if (punch == 0.0f) {
          ASSERT_EQ(v[axis], start[axis]);
        }
        ASSERT_LE(along, 1.0f + 1e-4f);
        furthestBack = std::min(furthestBack, along);
      }
      // Back swings reach at most `elasticity` of the punch past the start.
      EXPECT_GE(furthestBack, -c.elasticity - 1e-4f);
      if (punch != 0.0f && c.elasticity > 0.0f) {
        // Rules out a punch that never swings back: elasticity 0.5 must go beyond -0.05.
        EXPECT_LT(furthestBack, -0.1f * c.elasticity);
      }
    }
  }
}

TEST(TweenPunch, RotationPunchYoyoAlsoEndsOnTheStart) {
  TweenManager tweens;
  glm::vec3 euler(0.0f, 90.0f, 0.0f);
  int completions = 0;
  TweenHandle punch = tweens.PunchRotation([&] { return euler; }, [&](const glm::vec3& v) { euler = v; },
                                           glm::vec3(0.0f, 30.0f, 0.0f), 0.25f)
                          .SetLoops(3, LoopType::Yoyo)
                          .OnComplete([&] { ++completions; });
  int frames = 0;
  while (punch.IsActive() && frames < 1000) {
    tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
    ++frames;
  }
  // Three loops of 0.25 s are 0.75 s, which is 45 frames at 60 fps.
  EXPECT_EQ(frames, 45);
  EXPECT_EQ(euler, glm::vec3(0.0f, 90.0f, 0.0f));
  EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace engine

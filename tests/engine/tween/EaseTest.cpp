/*
 * Tests the easing curves purely through their sampled values and names. Exact end points and a
 * table of known values anchor the curves, and symmetry relations then carry those anchors over to
 * related curves and to the rest of the range. Each loop puts the ease's name in the trace, since
 * one failing expectation would otherwise not tell which curve broke.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace engine {
namespace {

TEST(TweenEase, EveryEaseStartsAtZeroEndsAtOneAndClampsOutside) {
  for (const Ease ease : AllEases()) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    // Compared exactly, without tolerance: a curve that ends a rounding step short of 1 fails
    // here.
    EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f);
  }
}

TEST(TweenEase, KnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // OutQuad at 0.25, for instance, is 1 - 0.75 * 0.75 = 0.4375. The Back and Elastic rows lie
  // outside 0 to 1 on purpose, because those curves overshoot.
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},         {Ease::Linear, 0.25f, 0.25f},
      {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::OutQuad, 0.25f, 0.4375f},    {Ease::InOutQuad, 0.5f, 0.5f},
      {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.5f, 0.5f},     {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},     {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InSine, 0.5f, 0.29289322f},  {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.5f, 0.5f},      {Ease::InOutSine, 0.25f, 0.14644661f},
      {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::OutBack, 0.5f, 1.0876975f},  {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutElastic, 0.5f, 1.015625f}, {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 0.25f, 0.47265625f}, {Ease::InBounce, 0.5f, 0.234375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f);
  }
}

// In(t) is Out played backwards: In(t) = 1 - Out(1 - t).
TEST(TweenEase, InMirrorsOut) {
  // InElastic has no row in the table of known values, so between its end points this comparison
  // is what ties it to OutElastic. For InQuad at 0.25 both sides give 0.0625.
  const std::pair<Ease, Ease> pairs[] = {
      {Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
      {Ease::InQuart, Ease::OutQuart}, {Ease::InExpo, Ease::OutExpo},     {Ease::InBack, Ease::OutBack},
      {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce},
  };
  for (const auto& [in, out] : pairs) {
    SCOPED_TRACE(std::string(EaseName(in)));
    // The repeated addition drifts a little from exact multiples of 0.05, which does no harm
    // because both sides use the same t.
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
      EXPECT_NEAR(Evaluate(in, t), 1.0f - Evaluate(out, 1.0f - t), 1e-5f) << "t=" << t;
    }
  }
}

TEST(TweenEase, InOutIsPointSymmetricAboutTheMiddle) {
  const Ease eases[] = {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic,   Ease::InOutQuart,
                        Ease::InOutExpo, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce};
  for (const Ease ease : eases) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    // Checked separately since the drifting t below may miss the exact middle, where the two
    // halves of the curve meet.
    EXPECT_NEAR(Evaluate(ease, 0.5f), 0.5f, 1e-5f);
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
      EXPECT_NEAR(Evaluate(ease, 1.0f - t), 1.0f - Evaluate(ease, t), 1e-5f) << "t=" << t;
    }
  }
}

TEST(TweenEase, NonOvershootingEasesRiseSteadilyWithinRange) {
  // Back and Elastic are left out because they leave the range, and Bounce because it falls back
  // between bounces.
  const Ease eases[] = {Ease::Linear,     Ease::InSine,  Ease::OutSine,  Ease::InOutSine,  Ease::InQuad,
                        Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,  Ease::InOutCubic,
                        Ease::InQuart,    Ease::OutQuart, Ease::InOutQuart, Ease::InExpo,  Ease::OutExpo,
                        Ease::InOutExpo};
  for (const Ease ease : eases) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    float previous = 0.0f;
    for (int i = 1; i <= 200; ++i) {
      // Dividing a whole step count avoids drift, so step 200 lands exactly on 1.
      const float value = Evaluate(ease, static_cast<float>(i) / 200.0f);
      // Starting from 0, this also keeps values from going negative; equal neighbours are allowed.
      EXPECT_GE(value, previous) << "step " << i;
      EXPECT_LE(value, 1.0f);
      previous = value;
    }
  }
}

TEST(TweenEase, NamesAreDistinct) {
  std::set<std::string> names;
  for (const Ease ease : AllEases()) {
    EXPECT_NE(EaseName(ease), "?");
    names.emplace(EaseName(ease));
  }
  // The set drops duplicates, so a name shared by two eases makes it smaller than the list.
  EXPECT_EQ(names.size(), AllEases().size());
  EXPECT_EQ(EaseName(Ease::OutQuad), "OutQuad");
}

}  // namespace
}  // namespace engine

/*
 * Feeds made-up frame times to QualityGovernor, without drawing anything, and checks which quality
 * tier it settles on. Frames well over budget or too much CPU time move the tier down, fast frames
 * move it up, and a tier set through GraphicsQuality overrides both. GraphicsQuality is shared
 * static state, so the fixture resets it around each governor test. The last tests cover the tier
 * names and renderer options, and the figures FrameStats reports.
 */
#include "render/QualityGovernor.h"

#include <vector>

#include <gtest/gtest.h>

#include "render/FrameStats.h"
#include "render/Renderer.h"

namespace {

using engine::GraphicsQuality;
using engine::QualityTier;
using render::QualityGovernor;

// The frame budget at 60 frames a second, about 16.7 ms. The tests give their frame times as
// multiples of it.
constexpr double kFrame = 1.0 / 60.0;

// Each test starts on auto with the desktop default, and leaves it so.
class QualityGovernorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsQuality::SetTier(std::nullopt);
    GraphicsQuality::SetDefaultTier(QualityTier::High);
  }
  void TearDown() override { SetUp(); }

  // Feeds `frames` frames of `seconds` each and returns the tier after them.
  static QualityTier Feed(QualityGovernor& g, int frames, double seconds) {
    QualityTier t = g.tier();
    for (int i = 0; i < frames; ++i) t = g.Update(seconds);
    return t;
  }
};

TEST_F(QualityGovernorTest, SlowFramesStepDownAndFastOnesStepBackUp) {
  struct Case {
    const char* what;
    double seconds;
    int frames;
    QualityTier start, end;
  };
  // Twice the budget is 33.3 ms a frame: 85 such frames leave room for one step down but not two,
  // while 600 reach the bottom. At 0.3 of the budget, 5 ms, the tier climbs both steps; at 0.6, 10
  // ms, it neither climbs nor falls.
  const Case cases[] = {
      {"on budget stays", kFrame, 600, QualityTier::High, QualityTier::High},
      {"a little over budget stays", kFrame * 1.15, 600, QualityTier::High, QualityTier::High},
      {"twice the budget steps down once per window", kFrame * 2.0, 85, QualityTier::High, QualityTier::Medium},
      {"and keeps going to the bottom", kFrame * 2.0, 600, QualityTier::High, QualityTier::Low},
      {"fast frames climb back", kFrame * 0.3, 600, QualityTier::Low, QualityTier::High},
      {"half the budget is not fast enough to climb", kFrame * 0.6, 600, QualityTier::Low, QualityTier::Low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the governor is made, since that is where it takes its starting tier from.
    GraphicsQuality::SetDefaultTier(c.start);
    QualityGovernor g;
    EXPECT_EQ(g.tier(), c.start) << "auto starts on the default tier";
    EXPECT_EQ(Feed(g, c.frames, c.seconds), c.end);
  }
}

TEST_F(QualityGovernorTest, FramesOnTimeThatKeepManyCoresBusyStepDownToo) {
  struct Case {
    const char* what;
    double cpu;  // process CPU seconds per frame, all threads
    QualityTier end;
  };
  // Every frame is on time; only the CPU spent on it differs.
  const Case cases[] = {
      {"one busy core", kFrame, QualityTier::High},
      {"four cores' worth is still fine", kFrame * 4.0, QualityTier::High},
      {"software GL on many cores steps down to the bottom", 0.16, QualityTier::Low},
      {"no CPU figure (a platform without one)", 0.0, QualityTier::High},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QualityGovernor g;
    QualityTier t = g.tier();
    // CPU time is weighed against the frame's length: 0.16 s spent within 16.7 ms is about 9.6
    // cores' worth, against 4 in the row that stays on High. A figure of 0 counts as unknown, not
    // as idle.
    for (int i = 0; i < 600; ++i) t = g.Update(kFrame, c.cpu);
    EXPECT_EQ(t, c.end);
  }
}

TEST_F(QualityGovernorTest, HitchesAreShruggedOffAndASlowTierIsNotRetriedAtOnce) {
  QualityGovernor g;
  // A scene load every half second: one frame in thirty takes 200 ms.
  for (int i = 0; i < 600; ++i) g.Update(i % 30 == 0 ? 0.2 : kFrame * 0.8);
  // The hitches lift the mean to about 19.6 ms, (200 + 29 * 13.3) / 30, which is over budget, yet
  // the tier holds because the other 29 frames in 30 are on time.
  EXPECT_EQ(g.tier(), QualityTier::High);

  // High turns out too slow; Medium is fast (5 ms frames, 200 a second). Back up to High only
  // once the wait (30 s of frames) is over.
  Feed(g, 100, kFrame * 2.0);
  ASSERT_EQ(g.tier(), QualityTier::Medium);
  // At 5 ms a frame these 4000 frames last 20 s, short of the 30 s wait. The next 2400 add 12 s
  // and take the total to 32 s, past it.
  EXPECT_EQ(Feed(g, 200 * 20, kFrame * 0.3), QualityTier::Medium) << "retried the slow tier too soon";
  EXPECT_EQ(Feed(g, 200 * 12, kFrame * 0.3), QualityTier::High);
}

TEST_F(QualityGovernorTest, AChosenTierWinsAndAutoResumesFromIt) {
  QualityGovernor g;
  GraphicsQuality::SetTier(QualityTier::Low);
  EXPECT_FALSE(g.automatic());
  // The chosen tier shows at once, before any Update.
  EXPECT_EQ(g.tier(), QualityTier::Low);
  EXPECT_EQ(Feed(g, 600, kFrame * 0.2), QualityTier::Low) << "fast frames must not override the player";
  GraphicsQuality::SetTier(QualityTier::High);
  EXPECT_EQ(Feed(g, 600, kFrame * 3.0), QualityTier::High) << "slow frames must not override the player";
  GraphicsQuality::SetTier(std::nullopt);
  EXPECT_TRUE(g.automatic());
  EXPECT_EQ(g.tier(), QualityTier::High);
  // 200 frames of 50 ms are enough for both steps, so the governor is at work again after the
  // choice is lifted.
  EXPECT_EQ(Feed(g, 200, kFrame * 3.0), QualityTier::Low);
}

TEST_F(QualityGovernorTest, SettingsReadAndTiersOrderTheirCosts) {
  // Starts with a value so that the check below shows "auto" clearing it. The loop then ends on
  // High, which is what the failed parse must leave in place.
  std::optional<QualityTier> t = QualityTier::Medium;
  EXPECT_TRUE(GraphicsQuality::Parse("auto", t));
  EXPECT_FALSE(t.has_value());
  for (const QualityTier tier : {QualityTier::Low, QualityTier::Medium, QualityTier::High}) {
    ASSERT_TRUE(GraphicsQuality::Parse(GraphicsQuality::Name(tier), t));
    EXPECT_EQ(t, tier);
  }
  EXPECT_FALSE(GraphicsQuality::Parse("ultra", t));
  EXPECT_EQ(t, QualityTier::High) << "a bad value leaves the setting alone";

  const auto low = render::RendererOptions::ForTier(QualityTier::Low);
  const auto medium = render::RendererOptions::ForTier(QualityTier::Medium);
  const auto high = render::RendererOptions::ForTier(QualityTier::High);
  EXPECT_EQ(high, render::RendererOptions{}) << "High is the full picture";
  EXPECT_LT(low.shadowMapSize, medium.shadowMapSize);
  EXPECT_LT(medium.shadowMapSize, high.shadowMapSize);
  EXPECT_LT(low.msaaSamples, medium.msaaSamples);
  EXPECT_LT(medium.msaaSamples, high.msaaSamples);
  EXPECT_LT(low.renderScale, medium.renderScale);
  // Unlike the other comparisons this one allows equality, so Medium may draw at the same scale as
  // High.
  EXPECT_LE(medium.renderScale, high.renderScale);
}

TEST(FrameStatsTest, MeansPercentilesAndTheJsonLine) {
  EXPECT_EQ(render::FrameStats::Percentile({}, 0.95), 0.0);
  struct Case {
    std::vector<double> values;
    double q, expected;
  };
  // The percentile is the value at rank q * n, rounded up, after sorting. For four values and 0.95
  // that is 3.8, so the fourth; for twenty it is the 19th, which leaves the outlier 100 out. An
  // empty list gives 0.
  for (const Case& c : {Case{{5}, 0.95, 5}, Case{{1, 2, 3, 4}, 0.5, 2}, Case{{4, 3, 2, 1}, 0.95, 4},
                        Case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100}, 0.95, 19}}) {
    EXPECT_EQ(render::FrameStats::Percentile(c.values, c.q), c.expected);
  }

  render::FrameStats stats;
  render::RenderStats frame;
  for (int i = 1; i <= 20; ++i) {
    frame.drawCalls = i;
    frame.triangles = 100;
    frame.instances = 10;
    frame.uiDrawCalls = 4;
    // Add takes seconds and the results are in milliseconds. Frame i lasts i ms and costs 2i ms of
    // CPU, so the means are 210 / 20 = 10.5 and 21, and the 19th of the 20 values gives 19 and 38.
    stats.Add(i * 0.001, i * 0.002, frame);
  }
  EXPECT_EQ(stats.frames(), 20u);
  EXPECT_DOUBLE_EQ(stats.MeanMs(), 10.5);
  EXPECT_DOUBLE_EQ(stats.P95Ms(), 19.0);
  EXPECT_DOUBLE_EQ(stats.CpuMeanMs(), 21.0);
  EXPECT_DOUBLE_EQ(stats.MeanDrawCalls(), 10.5);
  EXPECT_EQ(stats.MaxDrawCalls(), 20);
  // Compared as text, so the order of the keys and the number of decimals are part of the format:
  // two for milliseconds, none for triangles.
  EXPECT_EQ(stats.ToJson("low"),
            "{\"frames\":20,\"drawCalls\":10.5,\"drawCallsMax\":20,\"uiDrawCalls\":4.0,\"triangles\":100,\"instances\":10.0,"
            "\"frameMsMean\":10.50,\"frameMsP95\":19.00,\"cpuMsMean\":21.00,\"cpuMsP95\":38.00,\"tier\":\"low\"}");
}

}  // namespace

/*
 * Checks hero portraits at two levels. The first test feeds hand-made pixels to Unmatte, which
 * needs no window: it compares the same view over black and over white to recover colour and
 * cover. The window tests then draw real looks, first judging each picture by its cover and mean
 * colour, then checking that drawing in steps gives the same bytes as drawing all at once. The
 * stepwise path runs in order: DrawNext, QueueRest, TakeQueued.
 */
#include "app/CardPortraits.h"

#include <set>

#include <gtest/gtest.h>

#include "render/SceneRenderer.h"
#include "support/OffscreenWindow.h"

namespace {

render::Image Flat(int w, int h, glm::u8vec4 c) {
  render::Image img;
  img.width = w;
  img.height = h;
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, c.a});
  return img;
}
// Overwrites colour only: `c.a` is ignored, so the alpha set by Flat stays. The point must lie
// inside the image. In a 6-wide image, (2, 1) starts at byte (1 * 6 + 2) * 4 = 32.
void Put(render::Image& img, int x, int y, glm::u8vec4 c) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4;
  img.rgba[i] = c.r;
  img.rgba[i + 1] = c.g;
  img.rgba[i + 2] = c.b;
}

TEST(CardPortraitsTest, TwoBackgroundsGiveEachPixelItsColourAndCover) {
  // A 6 x 4 view: its middle 4 x 4 square becomes the picture. One solid red pixel, one half
  // covering green, the rest background.
  render::Image black = Flat(6, 4, {0, 0, 0, 255}), white = Flat(6, 4, {255, 255, 255, 255});
  Put(black, 2, 1, {200, 0, 0, 255});
  Put(white, 2, 1, {200, 0, 0, 255});
  Put(black, 3, 2, {0, 100, 0, 255});          // 0.5 x 200
  Put(white, 3, 2, {128, 228, 128, 255});      // 0.5 x 200 + 0.5 x 255
  // The 4-wide square starts one column in, so view pixel (2, 1) lands at (1, 1) and (3, 2) at (2,
  // 2).
  const render::Image out = app::CardPortraits::Unmatte(black, white, 4);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 4);
  EXPECT_EQ(out.At(1, 1), glm::u8vec4(200, 0, 0, 255)) << "solid";
  const glm::u8vec4 half = out.At(2, 2);
  // White minus black is 228 - 100 = 128, so cover is 255 - 128 = 127; green 100 over about half
  // cover gives back 200.
  EXPECT_NEAR(half.a, 127, 2);
  EXPECT_NEAR(half.g, 200, 3) << "its own colour, not the background's";
  EXPECT_EQ(out.At(0, 0).a, 0) << "background is clear";
  EXPECT_EQ(out.At(3, 3).a, 0);
  EXPECT_TRUE(app::CardPortraits::Unmatte(black, Flat(5, 4, {}), 4).rgba.empty()) << "mismatched views";
}

class CardPortraitsDrawnTest : public render::test::OffscreenWindow {
 protected:
  // Runs once before the first test of the suite, so both tests share the window.
  static void SetUpTestSuite() { OpenWindow(); }
};

TEST_F(CardPortraitsDrawnTest, EveryHeroLookGetsItsOwnPortraitOnAClearBackground) {
  if (Stopped()) return;
  render::SceneRenderer scenes;
  const std::vector<render::Image> portraits = app::CardPortraits::Render(*renderer_, scenes, window_->DrawableSize(), 96);
  ASSERT_EQ(portraits.size(), 8u);
  std::set<std::tuple<int, int, int>> looks;
  for (std::size_t i = 0; i < portraits.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "look " << i);
    const render::Image& p = portraits[i];
    ASSERT_EQ(p.width, 96);
    EXPECT_EQ(p.At(2, 2).a, 0) << "corner shows background";
    EXPECT_EQ(p.At(93, 93).a, 0);
    int covered = 0;
    glm::ivec3 sum(0);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        // Nearly solid pixels only, so soft edges don't sway the mean colour.
        if (p.At(x, y).a > 200) {
          ++covered;
          sum += glm::ivec3(p.At(x, y));
        }
      }
    }
    EXPECT_GT(covered, 96 * 96 / 10) << "the hero fills a good part of the picture";
    EXPECT_LT(covered, 96 * 96 * 7 / 10) << "and stands clear of its edges";
    // Mean colour in steps of 8 per channel, so tiny differences don't count as a new look. The
    // check on `covered` avoids dividing by zero.
    if (covered > 0) looks.insert({sum.r / covered / 8, sum.g / covered / 8, sum.b / covered / 8});
  }
  // Two of the eight may share a colour step.
  EXPECT_GE(looks.size(), 6u) << "portraits of different heroes look different";
}

// A few looks drawn one at a time, the rest sent to the GPU and read back after other work: the
// same pictures as all of them drawn at once, each look's own.
TEST_F(CardPortraitsDrawnTest, LooksDrawnOneAtATimeOrAllAtOnceGetTheSamePortraits) {
  if (Stopped()) return;
  render::SceneRenderer scenes;
  const glm::ivec2 drawable = window_->DrawableSize();
  const std::vector<render::Image> atOnce = app::CardPortraits::Render(*renderer_, scenes, drawable, 96);
  ASSERT_EQ(atOnce.size(), 8u);
  app::CardPortraits studio(96);
  std::vector<render::Image> inTurn;
  for (int i = 0; i < 3; ++i) inTurn.push_back(studio.DrawNext(*renderer_, scenes, drawable));
  EXPECT_EQ(studio.next(), 3);
  studio.QueueRest(*renderer_, scenes, drawable);
  EXPECT_TRUE(studio.queued());
  EXPECT_EQ(studio.next(), 3) << "the queued looks are not taken yet";
  EXPECT_TRUE(studio.DrawNext(*renderer_, scenes, drawable).rgba.empty()) << "nor drawn again";
  // A frame drawn into the window in between leaves them alone.
  renderer_->Render(render::RenderFrame{});
  // Appended after the three drawn singly, so index i must still mean look i in the comparison
  // below.
  for (render::Image& p : studio.TakeQueued(*renderer_)) inTurn.push_back(std::move(p));
  EXPECT_TRUE(studio.done());
  EXPECT_TRUE(studio.DrawRest(*renderer_, scenes, drawable).empty()) << "nothing left to draw";
  ASSERT_EQ(inTurn.size(), atOnce.size());
  for (std::size_t i = 0; i < atOnce.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "look " << i);
    ASSERT_EQ(inTurn[i].width, 96);
    EXPECT_TRUE(inTurn[i].rgba == atOnce[i].rgba);
    if (i > 0) {
      // Catches a stale picture handed out for the next look.
      EXPECT_FALSE(atOnce[i].rgba == atOnce[i - 1].rgba) << "the look before it again";
    }
  }
}

}  // namespace

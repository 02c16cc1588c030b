/*
 * Checks the UI layout maths on plain numbers, without a window or renderer. Most tests run a
 * table of named cases through one UiLayout function and compare the returned boxes, points or
 * shifts with hand-worked values or with geometric rules such as clearance from panels. Two
 * coordinate systems meet here: canvas points have y growing upward, while window points, used
 * from projection onward, have y growing downward. The arrow tests build on each other: EdgeArrow
 * produces the wanted spots that PlaceArrows then spreads out or merges.
 */
#include "render/UiLayout.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using render::CameraView;
using render::CanvasFit;
using render::UiBox;
using render::UiLayout;

// The tolerance is absolute and applies to x and y separately. Failures are reported from inside
// this helper, so callers in loops set SCOPED_TRACE to show which case was running.
void ExpectVec(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Fit takes the smaller of the two window-to-canvas ratios and splits the leftover space evenly.
// For 1920x1080 the ratios are about 2.67 and 0.84375, so the canvas is 607.5 wide and each side
// bar is 656.25. An empty window must give scale 1, not 0.
TEST(UiLayoutTest, CanvasFitsTheWindowKeepingItsAspectCentred) {
  struct Case {
    std::string name;
    glm::vec2 window;
    float scale;
    glm::vec2 offset;
  };
  const Case cases[] = {
      {"same size", {720, 1280}, 1.0f, {0, 0}},
      {"phone, higher density", {1080, 1920}, 1.5f, {0, 0}},
      {"taller phone: bars above and below", {720, 1600}, 1.0f, {0, 160}},
      {"landscape desktop: bars left and right", {1920, 1080}, 1080.0f / 1280.0f, {(1920 - 720 * 1080.0f / 1280.0f) / 2, 0}},
      {"tiny", {360, 640}, 0.5f, {0, 0}},
      {"empty window", {0, 0}, 1.0f, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasFit fit = UiLayout::Fit({720, 1280}, c.window);
    EXPECT_NEAR(fit.scale, c.scale, 1e-4f);
    ExpectVec(fit.offset, c.offset);
  }
}

TEST(UiLayoutTest, CanvasPointsMapToWindowPointsWithYFlipped) {
  const CanvasFit fit = UiLayout::Fit({720, 1280}, {1440, 2560});
  ExpectVec(fit.ToWindow({0, 0}), {0, 2560});      // canvas bottom-left is the window's bottom-left
  ExpectVec(fit.ToWindow({720, 1280}), {1440, 0});  // top-right
  ExpectVec(fit.ToWindow({360, 640}), {720, 1280});
  // ToCanvas must undo ToWindow outside the canvas as well: (-20, 1300) lies beyond its left and
  // top edges, so clamping in either direction would break the round trip.
  for (const glm::vec2 p : {glm::vec2(13, 17), glm::vec2(700, 5), glm::vec2(-20, 1300)}) {
    ExpectVec(fit.ToCanvas(fit.ToWindow(p)), p);
  }
  // The flip swaps the vertical edges, so the box must be put back in min/max order. At scale 2
  // the canvas top, 1100, becomes (1280 - 1100) * 2 = 360, the window minimum, and the bottom,
  // 1000, becomes 560.
  const UiBox box = fit.ToWindow(UiBox{{100, 1000}, {300, 1100}});
  ExpectVec(box.min, {200, 360});
  ExpectVec(box.max, {600, 560});
}

// The lower corner is the parent's minimum plus anchor times parent size, plus position, minus
// pivot times the child's own size. For the timer, the anchor point (360, 1280) moves to (360,
// 1220), and taking off half of 170x70 gives (275, 1185). Pivots are not limited to 0..1, as the
// last case shows.
TEST(UiLayoutTest, AnchorsAndPivotsPlaceChildren) {
  const UiBox parent{{0, 0}, {720, 1280}};
  struct Case {
    std::string name;
    glm::vec2 anchor, pivot, position, size;
    UiBox expected;
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{310, 615}, {410, 665}}},
      {"top centre timer, 60 below the top", {0.5f, 1}, {0.5f, 0.5f}, {0, -60}, {170, 70}, {{275, 1185}, {445, 1255}}},
      {"top-right corner, pivot at its own corner", {1, 1}, {1, 1}, {0, 0}, {190, 64}, {{530, 1216}, {720, 1280}}},
      {"bottom-left, pivot bottom-left, offset", {0, 0}, {0, 0}, {20, 30}, {100, 100}, {{20, 30}, {120, 130}}},
      {"leaderboard row: top-left pivot", {0, 1}, {0, 1}, {0, 0}, {300, 40}, {{0, 1240}, {300, 1280}}},
      {"pivot outside the rect", {0.5f, 0.5f}, {2, -1}, {0, 0}, {10, 10}, {{340, 650}, {350, 660}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UiBox b = UiLayout::Place(parent, c.anchor, c.pivot, c.position, c.size);
    ExpectVec(b.min, c.expected.min);
    ExpectVec(b.max, c.expected.max);
  }
  // Nested: a child anchors to its parent's rectangle, not the canvas.
  const UiBox coins = UiLayout::Place(parent, {1, 1}, {0.5f, 0.5f}, {-110, -60}, {190, 64});
  // The coins box spans (515, 1188) to (705, 1252), so an anchor of (0, 0.5) starts from its left
  // edge at mid-height and the icon's centre lands at (549, 1220).
  const UiBox icon = UiLayout::Place(coins, {0, 0.5f}, {0.5f, 0.5f}, {34, 0}, {44, 44});
  ExpectVec(icon.Center(), {coins.min.x + 34, coins.Center().y});
}

// The camera sits above the origin and back along -z, tilted down at it. Its distance to the
// origin is sqrt(10² + 8²) = sqrt(164), the depth the projection test expects.
CameraView LookingDownAtOrigin() {
  CameraView cam;
  cam.position = {0, 10, -8};
  cam.rotation = CameraView::LookRotation(cam.position, {0, 0, 0});
  cam.verticalFovDegrees = 50.0f;
  return cam;
}

TEST(UiLayoutTest, WorldWidgetsFollowTheProjection) {
  const CameraView cam = LookingDownAtOrigin();
  const glm::vec2 viewport(720, 1280);
  // The point looked at lands in the middle of the window.
  const auto centre = UiLayout::Project(cam, viewport, {0, 0, 0});
  // Fatal, because the optional is dereferenced on the next lines.
  ASSERT_TRUE(centre);
  ExpectVec(glm::vec2(*centre), viewport * 0.5f, 0.01f);
  EXPECT_NEAR(centre->z, std::sqrt(164.0f), 1e-3f);
  // +x is to the right, up is up.
  EXPECT_GT(UiLayout::Project(cam, viewport, {2, 0, 0})->x, 360.0f);
  // Window y grows downward, so a point higher in the world must have a y smaller than the
  // middle's 640.
  EXPECT_LT(UiLayout::Project(cam, viewport, {0, 2, 0})->y, 640.0f);
  EXPECT_FALSE(UiLayout::Project(cam, viewport, {0, 12, -20})) << "behind the camera";

  struct Case {
    std::string name;
    glm::vec3 position;
    glm::vec2 pivot, offset, size;
  };
  const Case cases[] = {
      {"at the target", {0, 0, 0}, {0.5f, 0.5f}, {0, 0}, {1.6f, 0.5f}},
      {"nearer", {0, 4, -4}, {0.5f, 0.5f}, {0, 0}, {1.6f, 0.5f}},
      {"offset up by the bar's row", {0, 0, 0}, {0.5f, 0.5f}, {0, 0.42f}, {2.0f, 0.25f}},
      {"pivot on the left edge", {0, 0, 0}, {0, 0.5f}, {0, 0}, {1.0f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The widget faces the camera: its width and height run along the camera's right and up axes,
    // not the world's. The expected edges are therefore rebuilt below from those axes and
    // projected separately.
    const auto placed = UiLayout::PlaceInWorld(cam, viewport, c.position, c.pivot, c.offset, c.size);
    ASSERT_TRUE(placed);
    // The size on screen is the world size at that depth: project the rectangle's own edges.
    const glm::vec3 right = cam.rotation * glm::vec3(1, 0, 0), up = cam.rotation * glm::vec3(0, 1, 0);
    // Vector from the anchor position to the rectangle's middle, in world units along the camera
    // axes. With the pivot on the left edge, (0, 0.5), and a width of 1, the middle lies 0.5 to
    // the right.
    const glm::vec2 shift = c.offset + (glm::vec2(0.5f) - c.pivot) * c.size;
    const glm::vec3 mid = c.position + right * shift.x + up * shift.y;
    const auto l = UiLayout::Project(cam, viewport, mid - right * (c.size.x * 0.5f));
    const auto r = UiLayout::Project(cam, viewport, mid + right * (c.size.x * 0.5f));
    const auto t = UiLayout::Project(cam, viewport, mid + up * (c.size.y * 0.5f));
    const auto b = UiLayout::Project(cam, viewport, mid - up * (c.size.y * 0.5f));
    EXPECT_NEAR(placed->box.min.x, l->x, 0.5f);
    EXPECT_NEAR(placed->box.max.x, r->x, 0.5f);
    // The projected top edge pairs with min.y, since up on screen means a smaller y.
    EXPECT_NEAR(placed->box.min.y, t->y, 0.5f);
    EXPECT_NEAR(placed->box.max.y, b->y, 0.5f);
    // pointsPerUnit is the screen scale at the widget's depth, so it must agree with the box's
    // width divided by its world width.
    EXPECT_NEAR(placed->box.Size().x / c.size.x, placed->pointsPerUnit, 1e-3f);
  }
  const auto far = UiLayout::PlaceInWorld(cam, viewport, {0, 0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
  const auto near = UiLayout::PlaceInWorld(cam, viewport, {0, 4, -4}, {0.5f, 0.5f}, {0, 0}, {1, 1});
  // Scale falls with depth along the view direction. The origin is about 12.8 deep and (0, 4, -4)
  // about 7.2, a ratio near 1.78, which leaves room above the 1.5 bound.
  EXPECT_GT(near->pointsPerUnit, far->pointsPerUnit * 1.5f) << "nearer widgets are bigger";
  EXPECT_FALSE(UiLayout::PlaceInWorld(cam, viewport, {0, 12, -20}, {0.5f, 0.5f}, {0, 0}, {1, 1}));
}

// The arrow lies where the ray from the window's centre to the target meets the border inset by
// the margin, here 310 by 590 from the centre. For direction (-1000, 1000) the x side is reached
// first, at factor 0.31, giving (50, 950). Angles are measured with y down, so 90 points down and
// -90 up. A target behind the camera gets an arrow even when its point falls inside the inset, and
// with no direction to follow it points down.
TEST(UiLayoutTest, EdgeArrowsSitOnTheInsetBorderFacingTheTarget) {
  const glm::vec2 viewport(720, 1280);
  const float margin = 50.0f;
  struct Case {
    std::string name;
    glm::vec2 target;
    bool behind;
    bool shown;
    glm::vec2 position;
    float angleDegrees;
  };
  const Case cases[] = {
      {"on screen: no arrow", {400, 700}, false, false, {}, 0},
      {"just inside the inset", {669, 640}, false, false, {}, 0},
      {"far right", {2000, 640}, false, true, {670, 640}, 0},
      {"straight up", {360, -5000}, false, true, {360, 50}, -90},
      {"down-left corner direction", {360 - 1000, 640 + 1000}, false, true, {50, 640 + 310}, 135},
      {"behind, near the middle: still shown", {360, 700}, true, true, {360, 1230}, 90},
      {"behind, exactly centred: points down", {360, 640}, true, true, {360, 1230}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = UiLayout::EdgeArrow(viewport, c.target, c.behind, margin);
    ASSERT_EQ(e.has_value(), c.shown);
    // Cases without an arrow leave position and angle as fillers, so there is nothing further to
    // compare.
    if (!e) continue;
    ExpectVec(e->position, c.position, 0.01f);
    EXPECT_NEAR(glm::degrees(e->angle), c.angleDegrees, 0.01f);
  }
}

// Unlike Fit, Expand leaves no bars: the scale is the smaller ratio of window to least size, and
// the canvas becomes window divided by scale. For 1280x720 over 720x960 that is min(1.78, 0.75) =
// 0.75, so the canvas is 1706.667x960, never smaller than the least size on either axis.
TEST(UiLayoutTest, ExpandedCanvasCoversTheWindowAndGrowsAlongItsLongerSide) {
  struct Case {
    glm::vec2 window;
    float scale;
    glm::vec2 canvas;  // canvas units across the window
  };
  const glm::vec2 least(720, 960);
  for (const Case& c : {Case{{720, 1280}, 1.0f, {720, 1280}}, Case{{1280, 720}, 0.75f, {1706.667f, 960}},
                        Case{{1080, 2340}, 1.5f, {720, 1560}}, Case{{960, 960}, 1.0f, {960, 960}}}) {
    SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
    const CanvasFit fit = UiLayout::Expand(least, c.window);
    EXPECT_NEAR(fit.scale, c.scale, 1e-4f);
    ExpectVec(fit.reference, c.canvas, 0.01f);
    // Mapping opposite corners onto the window's corners proves both full coverage and a zero
    // offset. The canvas's top is at reference.y because its y grows upward.
    ExpectVec(fit.ToWindow(glm::vec2(0.0f, fit.reference.y)), {0, 0}, 0.01f);  // top-left corner
    ExpectVec(fit.ToWindow(glm::vec2(fit.reference.x, 0.0f)), c.window, 0.01f);  // bottom-right corner
  }
}

TEST(UiLayoutTest, ArrowsArePulledInOffThePanelsTheirLineCrosses) {
  const glm::vec2 viewport(720, 1280);
  const std::vector<UiBox> panels = {{{275, 25}, {445, 95}}, {{15, 100}, {325, 456}}};  // timer, leaderboard
  const float radius = 20.0f;
  struct Case {
    std::string name;
    glm::vec2 at;
    // A zero vector means no exact spot is given; such a case is held only to the line and
    // clearance checks.
    glm::vec2 expected;
  };
  const Case cases[] = {
      {"right edge: nothing in the way", {670, 640}, {670, 640}},
      {"straight up, under the timer", {360, 50}, {360, 95 + radius}},
      {"up-left, into the leaderboard's bottom", {50, 90}, {}},
      {"left edge below the leaderboard", {50, 700}, {50, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arrow is treated as a circle of the given radius and slides toward the centre until it
    // clears the panels. Under the timer, whose bottom is at 95, it stops at y = 95 + 20 = 115.
    const glm::vec2 moved = UiLayout::KeepArrowClear(viewport, c.at, panels, radius);
    // Still on the line from the centre through the old spot, pointing the same way.
    const glm::vec2 from = c.at - viewport * 0.5f, to = moved - viewport * 0.5f;
    // The cross product equals the length of `from` times the sideways distance of the moved point
    // from the line, so scaling the tolerance by that length allows half a point of drift at any
    // distance.
    EXPECT_NEAR(from.x * to.y - from.y * to.x, 0.0f, 0.5f * glm::length(from));
    // Rules out an arrow pulled onto the centre or past it to the opposite side.
    EXPECT_GT(glm::dot(from, to), 0.0f);
    for (const UiBox& p : panels) {
      // Clamping gives the panel's closest point to the arrow. It is the arrow's own position when
      // that lies inside the panel, so the distance is then zero and the check fails.
      const glm::vec2 nearest = glm::clamp(moved, p.min, p.max);
      EXPECT_GE(glm::length(moved - nearest), radius - 0.01f) << "covers a panel";
    }
    if (c.expected != glm::vec2(0.0f)) ExpectVec(moved, c.expected, 0.01f);
  }
}

}  // namespace

namespace {

// The arrows PlaceArrows draws (not merged), checked against each other, the panels and the
// window; and every merged arrow counted on the one it joined.
void ExpectArrowsApart(glm::vec2 viewport, const std::vector<UiLayout::EdgePoint>& wanted,
                       const std::vector<UiLayout::PlacedArrow>& placed, const std::vector<UiBox>& panels, float radius) {
  // The loops index both lists with the same i, so the sizes must match first. A fatal failure
  // here returns from this helper only; the calling test carries on.
  ASSERT_EQ(placed.size(), wanted.size());
  int counted = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const UiLayout::PlacedArrow& a = placed[i];
    EXPECT_FLOAT_EQ(a.angle, wanted[i].angle) << "arrow " << i << " still points at its own target";
    // `joined` is -1 for a drawn arrow, otherwise the index of the arrow that absorbed this one.
    // The target must itself be drawn, so merges are one level deep and no count is lost in a
    // chain.
    if (a.joined >= 0) {
      ASSERT_LT(static_cast<std::size_t>(a.joined), placed.size());
      EXPECT_EQ(placed[static_cast<std::size_t>(a.joined)].joined, -1) << "arrow " << i << " joined a drawn arrow";
      continue;
    }
    // A drawn arrow's count includes itself, so the counts over drawn arrows add up to the number
    // wanted.
    counted += a.count;
    // The bound is the radius, not the margin: fanning out may take an arrow off the inset border
    // as long as its whole circle stays in the window.
    EXPECT_GE(a.position.x, radius);
    EXPECT_GE(a.position.y, radius);
    EXPECT_LE(a.position.x, viewport.x - radius);
    EXPECT_LE(a.position.y, viewport.y - radius);
    for (std::size_t p = 0; p < panels.size(); ++p) {
      EXPECT_GE(UiLayout::DistanceToBox(a.position, panels[p]), radius - 0.01f) << "arrow " << i << " covers panel " << p;
    }
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      // Merged arrows are not drawn, so their positions take no part in the spacing check.
      // Starting at i + 1 compares each drawn pair once.
      if (placed[j].joined >= 0) continue;
      EXPECT_GE(glm::distance(a.position, placed[j].position), 2.0f * radius) << "arrows " << i << " and " << j << " meet";
    }
  }
  EXPECT_EQ(counted, static_cast<int>(wanted.size())) << "every arrow is drawn or counted on the one it joined";
}

// Besides the separation rules, each case sets a minimum number of arrows left drawn. Without it,
// merging everything into one arrow would pass the spacing checks.
TEST(UiLayoutTest, ArrowsThatWouldMeetFanOutOrMergeAndKeepOffEveryPanel) {
  const float radius = 28.0f, margin = 56.0f;
  // A phone upright and on its side, with the match's timer, coins, leaderboard, pause button and
  // joystick where the HUD puts them.
  const glm::vec2 portrait(390, 844), landscape(844, 390);
  const std::vector<UiBox> portraitPanels = {{{150, 14}, {240, 50}},   {{278, 14}, {382, 49}}, {{6, 57}, {157, 250}},
                                             {{330, 334}, {380, 384}}, {{130, 640}, {260, 770}}};
  const std::vector<UiBox> landscapePanels = {{{387, 10}, {456, 39}},  {{761, 10}, {838, 36}}, {{5, 43}, {119, 188}},
                                              {{798, 125}, {835, 162}}, {{120, 292}, {218, 390}}};
  // Builds a real wanted spot from a direction, clockwise from the right because y grows down. The
  // target is 1e5 points away, well outside either viewport, so EdgeArrow has a value to
  // dereference. The literal 56 has to match `margin`, which PlaceArrows receives.
  const auto at = [](glm::vec2 viewport, float degrees) {
    const glm::vec2 c = viewport * 0.5f;
    const float a = glm::radians(degrees);
    return *UiLayout::EdgeArrow(viewport, c + glm::vec2(std::cos(a), std::sin(a)) * 1e5f, false, 56.0f);
  };
  const auto many = [&](glm::vec2 viewport, std::initializer_list<float> degrees) {
    std::vector<UiLayout::EdgePoint> out;
    for (const float d : degrees) out.push_back(at(viewport, d));
    return out;
  };
  struct Case {
    std::string name;
    glm::vec2 viewport;
    // Borrowed pointer to one of the panel lists above, which outlive the table.
    const std::vector<UiBox>* panels;
    std::vector<UiLayout::EdgePoint> wanted;
    int drawnAtLeast;  ///< arrows left drawn, not merged
  };
  std::vector<float> spread;
  // 37 shares no factor with 360, so the forty directions are all different, and they arrive out
  // of angular order: 0, 37, 74 and so on, wrapping to 10 at i = 10.
  for (int i = 0; i < 40; ++i) spread.push_back(static_cast<float>(i * 37 % 360));
  std::vector<UiLayout::EdgePoint> manyPortrait, manyLandscape;
  for (const float d : spread) {
    manyPortrait.push_back(at(portrait, d));
    manyLandscape.push_back(at(landscape, d));
  }
  const Case cases[] = {
      {"one arrow, nothing near", portrait, &portraitPanels, many(portrait, {0}), 1},
      {"four on one edge, one direction", portrait, &portraitPanels, many(portrait, {5, 5, 5, 5}), 4},
      {"four on one edge, landscape", landscape, &landscapePanels, many(landscape, {180, 182, 178, 180}), 4},
      {"three at the corner by the leaderboard", portrait, &portraitPanels, many(portrait, {-120, -118, -125}), 2},
      {"corner by the leaderboard, landscape", landscape, &landscapePanels, many(landscape, {-155, -150, -160, -145}), 2},
      {"beside the pause button", portrait, &portraitPanels, many(portrait, {-12, -10, -8}), 3},
      {"beside the pause button, landscape", landscape, &landscapePanels, many(landscape, {-2, 0, 2}), 3},
      {"down at the joystick", portrait, &portraitPanels, many(portrait, {88, 90, 92, 95}), 2},
      {"down at the joystick, landscape", landscape, &landscapePanels, many(landscape, {120, 125, 130}), 2},
      {"straight up under the timer", portrait, &portraitPanels, many(portrait, {-90, -90}), 2},
      {"forty all round", portrait, &portraitPanels, manyPortrait, 12},
      {"forty all round, landscape", landscape, &landscapePanels, manyLandscape, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto placed = UiLayout::PlaceArrows(c.viewport, c.wanted, *c.panels, radius, margin);
    ExpectArrowsApart(c.viewport, c.wanted, placed, *c.panels, radius);
    int drawn = 0;
    for (const auto& a : placed) drawn += a.joined < 0 ? 1 : 0;
    EXPECT_GE(drawn, c.drawnAtLeast) << "arrows merged that had room to fan out";
    // Each drawn arrow stays on its own side of the screen, near where it wanted to be.
    for (std::size_t i = 0; i < placed.size(); ++i) {
      if (placed[i].joined >= 0) continue;
      const glm::vec2 from = c.wanted[i].position - c.viewport * 0.5f, to = placed[i].position - c.viewport * 0.5f;
      // Allows a turn of up to 1.3 radians, about 74 degrees, around the screen's centre. That
      // leaves room to fan out along an edge but not to cross to the opposite side.
      EXPECT_GT(glm::dot(glm::normalize(from), glm::normalize(to)), std::cos(1.3f)) << "arrow " << i << " wandered off";
    }
  }
  // Clear of everything, a lone arrow sits exactly where it wanted to be.
  const auto lone = UiLayout::PlaceArrows(portrait, many(portrait, {0}), portraitPanels, radius, margin);
  // Direction 0 gives (334, 422). The nearest panel, the pause button, ends at y = 384, 38 points
  // away and beyond the radius of 28, so no shift is justified.
  ExpectVec(lone[0].position, at(portrait, 0).position);
}

}  // namespace

namespace {

// The number moves vertically until it overlaps nothing, with a gap of 1. From the health bar,
// stopping just above health would land on the name, so it goes on until its bottom is at 299: a
// shift of -35. In the badge-only case the number's right edge and the name's left edge are both
// at x = 100, and touching edges do not count as overlap.
TEST(UiLayoutTest, ANumberLandingOnBarsRisesJustClearOfThem) {
  // A fighter's bar in window points: name over health over experience, a level badge beside.
  const UiBox name{{100, 300}, {220, 316}}, health{{110, 318}, {200, 331}}, xp{{110, 333}, {200, 345}},
      badge{{70, 316}, {106, 336}};
  const std::vector<UiBox> bar = {name, health, xp, badge};
  struct Case {
    std::string name;
    UiBox number;
    float viewportHeight;
    glm::vec2 expected;  ///< the shift
  };
  const Case cases[] = {
      {"clear of the bar: stays", {{140, 250}, {180, 264}}, 800, {0, 0}},
      {"on the health: above the name", {{140, 320}, {180, 334}}, 800, {0, 300 - 1 - 334}},
      {"on the badge only: just above it", {{60, 330}, {100, 344}}, 800, {0, 316 - 1 - 344}},
      {"on the badge and the name: above both", {{80, 312}, {120, 326}}, 800, {0, 300 - 1 - 326}},
      {"beside everything: stays", {{230, 320}, {270, 334}}, 800, {0, 0}},
      {"at the top of the screen: below the bar instead", {{140, 305}, {180, 319}}, 800, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UiBox> obstacles = bar;
    // The case's name selects this setup, and "stays" in a name turns on the zero-shift check
    // below, so renaming a case can change what it checks.
    if (c.name.find("top of the screen") != std::string::npos) {
      for (UiBox& b : obstacles) b = b.Offset({0, -295});  // the bar at the very top
    }
    // The number moves up by the same 295 as the bar, which keeps their overlap. The name then
    // starts at y = 5, too little room for a number 14 high, so the only way out is down.
    const UiBox number = c.name.find("top of the screen") != std::string::npos ? c.number.Offset({0, -295}) : c.number;
    const glm::vec2 shift = UiLayout::RiseClear(number, obstacles, c.viewportHeight);
    const UiBox moved = number.Offset(shift);
    for (const UiBox& o : obstacles) EXPECT_FALSE(UiLayout::Overlap(moved, o)) << "still covers the bar";
    EXPECT_EQ(shift.x, 0.0f) << "only up or down";
    EXPECT_GE(moved.min.y, 0.0f) << "on the screen";
    // A zero expectation is ambiguous: for "stays" cases it is the required shift, while for the
    // top-of-screen case it means no exact value is given and only the checks above apply.
    if (c.expected != glm::vec2(0.0f) || c.name.find("stays") != std::string::npos) ExpectVec(shift, c.expected, 0.01f);
  }
}

}  // namespace

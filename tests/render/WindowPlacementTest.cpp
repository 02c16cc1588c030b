/*
 * Checks where a window is put on a desktop and at which pixel size its text is drawn. The two
 * placement tests hand PlaceWindow made-up display areas, with or without a saved geometry, and
 * compare sizes and edges, so they need no real screen. The font test builds a real ImGui atlas
 * instead and depends on order: context first, then the UI renderer, then an atlas build after
 * each density change before fonts are read.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "render/UiRenderer.h"
#include "render/Window.h"

namespace {

using render::DisplayArea;
using render::kTitleBarRoom;
using render::PlaceWindow;
using render::WindowGeometry;

TEST(WindowPlacement, FirstWindowFitsTheDisplayKeepingItsShape) {
  struct Case {
    const char* name;
    glm::ivec2 wanted;
    std::vector<DisplayArea> displays;
    glm::ivec2 size;
  };
  // In the first case the height is what limits: 688 leaves 32 of the 720 points free, and 688 *
  // 720 / 1280 gives the width 387.
  const DisplayArea landscape{{0, 0}, {1280, 720}};
  const Case cases[] = {
      {"portrait on a landscape desktop", {720, 1280}, {landscape}, {387, 688}},
      {"fits already", {720, 1280}, {{{0, 0}, {1920, 1400}}}, {720, 1280}},
      {"too wide", {1280, 720}, {{{0, 0}, {800, 1000}}}, {800, 450}},
      {"task bar on a second screen", {720, 1280}, {{{1920, 40}, {1080, 1880}}}, {720, 1280}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowGeometry g = PlaceWindow(c.wanted, std::nullopt, c.displays);
    EXPECT_EQ(g.size, c.size);
    // Centred on the primary display's usable area, its title bar on screen too.
    const DisplayArea& d = c.displays.front();
    EXPECT_GE(g.position.x, d.origin.x);
    EXPECT_GE(g.position.y - kTitleBarRoom, d.origin.y);
    EXPECT_LE(g.position.x + g.size.x, d.origin.x + d.size.x);
    EXPECT_LE(g.position.y + g.size.y, d.origin.y + d.size.y);
    // Left and right margins may differ by one because the spare width can be odd: 1280 - 387 =
    // 893 splits into 446 and 447.
    EXPECT_NEAR(g.position.x - d.origin.x, d.origin.x + d.size.x - g.position.x - g.size.x, 1);
    EXPECT_NEAR(static_cast<float>(g.size.x) / g.size.y, static_cast<float>(c.wanted.x) / c.wanted.y, 0.01f);
  }
  EXPECT_EQ(PlaceWindow({720, 1280}, std::nullopt, {}).size, glm::ivec2(720, 1280)) << "no display known: as asked";
}

TEST(WindowPlacement, LastWindowComesBackOnlyWhereItStillFits) {
  // The displays sit side by side, covering x from 0 to 1280 and from 1280 to 3200. A saved x of
  // 3400 is therefore on neither, and a window from 1000 to 1600 crosses the seam.
  const std::vector<DisplayArea> two{{{0, 0}, {1280, 720}}, {{1280, 0}, {1920, 1080}}};
  struct Case {
    const char* name;
    WindowGeometry saved;
    bool restored;
    // The saved shape is kept, not that of the wanted 720x1280: 720x900 cut to a height of 688
    // becomes 550 wide, and 2500x2000 becomes 860x688. Sizes that already fit stay as saved and
    // just move.
    glm::ivec2 size;  // when not restored: the saved size, fitted to the primary display
  };
  const Case cases[] = {
      {"on the primary display", {{100, 60}, {500, 600}}, true, {}},
      {"on the second display", {{1500, 100}, {720, 900}}, true, {}},
      {"its display is gone", {{3400, 100}, {720, 900}}, false, {550, 688}},
      {"title bar off the top", {{100, 5}, {500, 600}}, false, {500, 600}},
      {"straddling two displays", {{1000, 100}, {600, 500}}, false, {600, 500}},
      {"too big for any", {{0, 40}, {2500, 2000}}, false, {860, 688}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowGeometry g = PlaceWindow({720, 1280}, c.saved, two);
    if (c.restored) {
      EXPECT_EQ(g, c.saved);
    } else {
      EXPECT_EQ(g.size, c.size);
      EXPECT_GE(g.position.y - kTitleBarRoom, 0);
      EXPECT_LE(g.position.x + g.size.x, 1280);
    }
  }
}

TEST(WindowPlacement, FontsAreRasterisedForThePixelDensity) {
  ImGui::CreateContext();
  {
    render::UiRendererOptions options;
    options.pixelDensity = 2.0f;
    render::UiRenderer ui(options);
    if (!ui.fontsLoaded()) {
      ImGui::DestroyContext();
      GTEST_SKIP() << "no UI font installed";
    }
    // Text 28 points high on a screen of 2 pixels per point gets glyphs of 56 pixels.
    const auto build = [] { ImGui::GetIO().Fonts->Build(); };
    // ImGui fills in a font's size and glyphs when the atlas is built, so both are read after this
    // call.
    build();
    EXPECT_FLOAT_EQ(ui.FontFor(28.0f)->FontSize, 56.0f);
    ui.SetPixelDensity(1.0f);
    build();
    EXPECT_FLOAT_EQ(ui.FontFor(28.0f)->FontSize, 28.0f);
    // Sizes come in steps: 90 points at density 1 is served by the 96 pixel font.
    EXPECT_FLOAT_EQ(ui.FontFor(90.0f)->FontSize, 96.0f);
    // A name with letters past Latin-1 comes from a font that has them, at any size.
    for (const float points : {12.0f, 28.0f, 40.0f, 64.0f, 120.0f}) {
      SCOPED_TRACE(points);
      // The literals are split where the next letter is a hex digit, since "\x9fe" would be read
      // as one escape.
      for (const char* name : {"Ay\xc5\x9f" "e", "\xc5\x81ukasz", "\xc4\xb0" "brahim", "Dvo\xc5\x99\xc3\xa1k"}) {
        const ImFont* font = ui.FontFor(points, name);
        // Each chosen font must hold all five letters, not just those of the name it was picked
        // for. The lookup without fallback returns null for a missing glyph instead of a
        // substitute.
        for (const ImWchar c : {0x015Fu, 0x0141u, 0x0130u, 0x0159u, 0x00E1u}) {
          EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << name << " U+" << std::hex << c;
        }
      }
      EXPECT_EQ(ui.FontFor(points, "Player"), ui.FontFor(points)) << "plain names keep the sharpest size";
    }
    EXPECT_GT(ui.FontFor(120.0f, "Ay\xc5\x9f" "e")->FontSize, ui.FontFor(12.0f, "Ay\xc5\x9f" "e")->FontSize);
    ui.SetPixelDensity(9.0f);
    EXPECT_FLOAT_EQ(ui.pixelDensity(), 4.0f) << "clamped";
  }
  ImGui::DestroyContext();
}

}  // namespace

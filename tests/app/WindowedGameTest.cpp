/*
 * Runs the windowed game end to end against an offscreen window and judges it by what comes out:
 * pixels, widget state and game state. One test draws a scene assembled here in code, two others
 * open the shipped arena, and a last one checks the rumble table without a window. Input goes in
 * as SDL events pushed onto the queue, which the next frame consumes, so each push is followed by
 * a step before its effect is checked. Pixels are read after a frame is drawn and before it is
 * presented. The sampling points are worked out from the sizes and offsets given to the widgets,
 * so the layout and the checks have to change together.
 */
#include "app/WindowedGame.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFactory.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/InputField.h"
#include "game/arena/ArenaLoader.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "engine/platform/HapticBackend.h"
#include "game/sim/GameSession.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "render/GamepadHaptics.h"
#include "render/Renderer.h"
#include "render/UiLayout.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/ShippedArenaWindow.h"
#include "support/WindowInput.h"

namespace {

using engine::GameObject;
using engine::MeshFactory;
using engine::Scene;

namespace palette {
// The pixel checks further down are margins around these colours, so changing one may need new
// thresholds there.
const glm::vec4 kPanel{0.06f, 0.08f, 0.2f, 0.72f};
const glm::vec4 kGold{1.0f, 0.78f, 0.16f, 1.0f};
const glm::vec4 kPlay{0.24f, 0.78f, 0.33f, 1.0f};
const glm::vec4 kRed{0.92f, 0.16f, 0.2f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace palette

glm::mat4 At(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }
// Moves the mesh into shared, read-only ownership, which lets several renderers use one copy, as
// the crates and trees do.
std::shared_ptr<const engine::Mesh> Shared(engine::Mesh m) { return std::make_shared<const engine::Mesh>(std::move(m)); }

// Turns its object about the vertical axis: the hero's spin, which sweeps the sword tip round.
class Spin : public engine::Component {
 public:
  float degreesPerSecond = 300.0f;
  // Scaled by the frame time, so the turn depends on elapsed time and not on frame count: a 1/60 s
  // step gives 5 degrees, and a zero-length step gives none.
  void Update() override { transform().RotateAroundUp(degreesPerSecond * time().deltaTime()); }
};

// Places a child by a fractional anchor in its parent plus an offset from that point, with y
// counted upwards. For example, anchor {0.5, 1} and offset {0, -60} in a 720 x 1280 canvas put the
// centre at (360, 1220), which is 60 pixels below the top.
GameObject& Widget(Scene& s, engine::Transform& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                   glm::vec2 size) {
  GameObject& go = s.CreateGameObject(name, &parent);
  auto& r = go.AddComponent<engine::UIRect>();
  r.anchor = anchor;
  r.anchoredPosition = offset;
  r.size = size;
  return go;
}
engine::Image& Img(GameObject& go, glm::vec4 c, engine::Image::Shape shape = engine::Image::Shape::Rounded) {
  auto& i = go.AddComponent<engine::Image>();
  i.color = c;
  i.shape = shape;
  return i;
}
engine::Text& Label(GameObject& go, std::string text, float size, glm::vec4 c = palette::kWhite,
                    engine::Text::Align align = engine::Text::Align::Center) {
  auto& t = go.AddComponent<engine::Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = c;
  t.alignment = align;
  return t;
}
// Uses a slider as a plain progress bar: value is the filled share, from 0 to 1, and back shows in
// the rest.
engine::Slider& Bar(GameObject& go, glm::vec4 fill, glm::vec4 back, float value) {
  auto& s = go.AddComponent<engine::Slider>();
  s.fillColor = fill;
  s.backgroundColor = back;
  s.SetValue(value);
  return s;
}

// Builds the body as one merged mesh and its name, level and health as a separate tree on the
// world canvas. The interface tree is not a child of the body, so turning the body leaves the bar
// still; its position is set once here and does not follow later movement. Returns the body, which
// the scene owns.
GameObject& Character(Scene& s, const std::string& name, glm::vec3 at, glm::vec4 colour, engine::Transform& worldCanvas,
                      float health, int level) {
  GameObject& body = s.CreateGameObject(name);
  body.transform().SetPosition(at);
  auto mesh = Shared(MeshFactory::Merge({
      {MeshFactory::Capsule(0.5f, 1.8f, 12, colour), At({0, 0.9f, 0})},
      {MeshFactory::Sphere(0.11f, 4, 6, {0.03f, 0.03f, 0.05f, 1}), At({0.18f, 1.35f, 0.42f})},
      {MeshFactory::Sphere(0.11f, 4, 6, {0.03f, 0.03f, 0.05f, 1}), At({-0.18f, 1.35f, 0.42f})},
      {MeshFactory::Box({0.3f, 0.18f, 0.18f}, {0.35f, 0.15f, 0.05f, 1}), At({0.65f, 1.15f, 0})},
      {MeshFactory::Box({1.9f, 0.07f, 0.22f}, {0.85f, 0.88f, 0.95f, 1}), At({1.75f, 1.15f, 0})},
  }));
  body.AddComponent<engine::MeshRenderer>().SetMesh(mesh);
  GameObject& tip = s.CreateGameObject("SwordTip", &body.transform());
  // The blade is 1.9 long and centred at x 1.75, so it runs from 0.8 to 2.7. The trail's object
  // sits just inside that end, and being a child of the body it is carried round as the body
  // turns.
  tip.transform().SetLocalPosition({2.6f, 1.15f, 0});
  auto& trail = tip.AddComponent<engine::TrailRenderer>();
  trail.width = 0.5f;
  trail.color = {1.0f, 1.0f, 1.0f, 0.55f};

  // Its bar floats over its head on the world canvas.
  GameObject& root = s.CreateGameObject(name + "Ui", &worldCanvas);
  root.transform().SetPosition(at);
  GameObject& frame = Widget(s, root.transform(), "Frame", {0.5f, 0.5f}, {0, 0}, {1.6f, 0.5f});
  // Lifts the whole frame above the head; the name, level and bars hang off it with offsets of
  // their own. The screenshot check repeats the 2.35 to find the bar again.
  frame.transform().SetLocalPosition({0, 2.35f, 0});
  Label(Widget(s, frame.transform(), "Name", {0.5f, 0.5f}, {0, 0.36f}, {2.0f, 0.25f}), name, 0.26f);
  GameObject& lvl = Widget(s, frame.transform(), "Level", {0.5f, 0.5f}, {-0.95f, 0.06f}, {0.36f, 0.36f});
  Img(lvl, palette::kGold, engine::Image::Shape::Circle);
  Label(lvl, std::to_string(level), 0.22f, {0.2f, 0.12f, 0.02f, 1.0f});
  // Two bars share one spot. The white one lies beneath and reaches 0.15 further, capped at a full
  // bar, and brings the dark background; the red one has a transparent background so the white
  // shows past its end. With health 0.7, red covers 0 to 0.7, white 0.7 to 0.85 and dark the rest.
  Bar(Widget(s, frame.transform(), "HealthWhite", {0.5f, 0.5f}, {0.1f, 0.06f}, {1.5f, 0.2f}), palette::kWhite,
      {0.05f, 0.05f, 0.08f, 0.85f}, std::min(1.0f, health + 0.15f));
  Bar(Widget(s, frame.transform(), "Health", {0.5f, 0.5f}, {0.1f, 0.06f}, {1.5f, 0.2f}), palette::kRed, {0, 0, 0, 0}, health);
  return body;
}

// A small arena in mid-match: chequered grass, the spinning hero and a rival with their bars,
// crates, trees, sparkles, and the match HUD on top.
struct HudScene {
  // These pointers do not own anything: they are null until Build runs and then point into the
  // scene, so they are good only while that scene lives.
  engine::Button* play = nullptr;
  engine::Button* locked = nullptr;
  engine::Image* vignette = nullptr;
  engine::Image* coinIcon = nullptr;
  GameObject* timer = nullptr;
  GameObject* hero = nullptr;
  int clicks = 0;

  void Build(Scene& s) {
    GameObject& cam = s.CreateGameObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 12, -10});
    // The eye point repeats the position set above because the rotation is worked out from eye to
    // target; move the camera and both have to change.
    cam.transform().SetRotation(render::CameraView::LookRotation({0, 12, -10}, {0, 0, 2}));
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.fieldOfView = 50.0f;
    camera.backgroundColor = {0.53f, 0.77f, 0.95f, 1.0f};

    std::vector<MeshFactory::Part> tiles;
    // 16 by 18 tiles of 3 units cover x from -24 to 24 and z from -18 to 36. Adding 1.5 turns a
    // tile's corner into its centre.
    for (int x = -8; x < 8; ++x) {
      for (int z = -6; z < 12; ++z) {
        // The lowest bit of the sum alternates between neighbours in both directions and also
        // works for negative indices: -8 + -5 = -13 is odd and takes the darker green.
        const glm::vec4 c = ((x + z) & 1) ? glm::vec4(0.22f, 0.56f, 0.16f, 1) : glm::vec4(0.27f, 0.63f, 0.19f, 1);
        tiles.push_back({MeshFactory::Plane({3, 3}, c), At({x * 3.0f + 1.5f, 0, z * 3.0f + 1.5f})});
      }
    }
    GameObject& ground = s.CreateGameObject("Ground");
    auto& gr = ground.AddComponent<engine::MeshRenderer>();
    // Merging the 288 tiles leaves the ground as a single mesh on a single renderer.
    gr.SetMesh(Shared(MeshFactory::Merge(tiles)));
    gr.castShadows = false;
    const auto crate = Shared(MeshFactory::Box({1.4f, 1.4f, 1.4f}, {0.75f, 0.5f, 0.25f, 1}));
    // A height of 0.7 is half the crate's 1.4, so each one rests on the ground.
    for (const glm::vec3 p : {glm::vec3(-4, 0.7f, 5), glm::vec3(5, 0.7f, 8), glm::vec3(-6, 0.7f, -1)}) {
      GameObject& c = s.CreateGameObject("Crate");
      c.transform().SetPosition(p);
      c.AddComponent<engine::MeshRenderer>().SetMesh(crate);
    }
    const auto tree = Shared(MeshFactory::Merge({
        {MeshFactory::Cylinder(0.25f, 1.0f, 6, {0.3f, 0.14f, 0.05f, 1}), At({0, 0.5f, 0})},
        {MeshFactory::Cone(1.3f, 2.2f, 7, {0.04f, 0.4f, 0.14f, 1}), At({0, 2.0f, 0})},
        {MeshFactory::Cone(1.0f, 1.7f, 7, {0.07f, 0.5f, 0.18f, 1}), At({0, 3.0f, 0})},
    }));
    for (const glm::vec3 p : {glm::vec3(-9, 0, 14), glm::vec3(8, 0, 16), glm::vec3(-3, 0, 19), glm::vec3(11, 0, 9)}) {
      GameObject& t = s.CreateGameObject("Tree");
      t.transform().SetPosition(p);
      t.AddComponent<engine::MeshRenderer>().SetMesh(tree);
    }

    GameObject& world = s.CreateGameObject("WorldCanvas");
    world.AddComponent<engine::Canvas>().renderMode = engine::Canvas::RenderMode::WorldSpace;
    // The world canvas has to exist before the characters, since each hangs its bar on it. The
    // position and the 0.7 health are repeated by the pixel checks on the hero's bar.
    hero = &Character(s, "Player", {0, 0, 1}, {1.0f, 0.42f, 0.08f, 1}, world.transform(), 0.7f, 3);
    hero->AddComponent<Spin>();
    GameObject& rival = Character(s, "Tide", {4.5f, 0, 5}, {0.2f, 0.5f, 0.95f, 1}, world.transform(), 0.35f, 2);
    rival.transform().SetRotation(engine::QuatFromEuler({0, 120, 0}));
    auto& heal = rival.AddComponent<engine::ParticleEffect>();
    heal.preset = engine::ParticleEffect::Preset::Heal;
    heal.color = {0.4f, 1.0f, 0.45f, 1};
    heal.looping = true;
    heal.duration = 1.2f;
    heal.Play();
    GameObject& sparkles = s.CreateGameObject("Sparkles");
    sparkles.transform().SetPosition({-3, 0, 2});
    auto& sp = sparkles.AddComponent<engine::ParticleEffect>();
    sp.preset = engine::ParticleEffect::Preset::Sparkle;
    sp.color = palette::kGold;
    sp.looping = true;
    sp.duration = 1.0f;
    sp.Play();
    // Has no mesh, and stands so far to the side that it falls outside the tall, narrow view; it
    // is there for its waypoint indicator.
    GameObject& offscreen = s.CreateGameObject("FarRival");
    offscreen.transform().SetPosition({30, 0, 12});
    offscreen.AddComponent<engine::WaypointIndicator>().color = {0.95f, 0.3f, 0.35f, 1};

    // Screen canvas.
    GameObject& canvasObject = s.CreateGameObject("Canvas");
    canvasObject.AddComponent<engine::Canvas>();
    // Screen anchors resolve against this size. It equals the expected window size, so one canvas
    // unit is one pixel in the checks.
    canvasObject.AddComponent<engine::UIRect>().size = {720, 1280};
    engine::Transform& canvas = canvasObject.transform();
    GameObject& vig = Widget(s, canvas, "DamageVignette", {0.5f, 0.5f}, {0, 0}, {720, 1280});
    // Starts with zero alpha and so is invisible; the damage check raises the alpha later.
    vignette = &Img(vig, {0.9f, 0.05f, 0.05f, 0.0f}, engine::Image::Shape::Vignette);

    timer = &Widget(s, canvas, "Timer", {0.5f, 1.0f}, {0, -60}, {170, 70});
    Img(*timer, palette::kPanel);
    Label(*timer, "01:23", 44.0f);
    GameObject& coins = Widget(s, canvas, "Coins", {1.0f, 1.0f}, {-110, -60}, {190, 64});
    Img(coins, palette::kPanel);
    // The panel's centre is at x 610 and its width is 190, so its left edge is at 515 and the
    // icon's centre at 549, where the test looks for gold.
    coinIcon = &Img(Widget(s, coins.transform(), "Icon", {0.0f, 0.5f}, {34, 0}, {44, 44}), palette::kGold,
                    engine::Image::Shape::Icon);
    coinIcon->icon = "coin";
    Label(Widget(s, coins.transform(), "Amount", {0.5f, 0.5f}, {24, 0}, {120, 60}), "1,250", 36.0f, palette::kWhite,
          engine::Text::Align::Right);

    GameObject& board = Widget(s, canvas, "Leaderboard", {0.0f, 1.0f}, {170, -180}, {310, 150});
    // Anchored to the board's top left and moved by half its own size, so it covers the board
    // exactly.
    GameObject& rows = Widget(s, board.transform(), "Rows", {0.0f, 1.0f}, {155, -75}, {310, 150});
    auto& scroll = rows.AddComponent<engine::ScrollView>();
    scroll.horizontal = false;
    scroll.spacing = 4.0f;
    // The scroll view's content is its own object, which makes the rows below direct children of
    // the content.
    scroll.content = engine::Ref<engine::Transform>(&rows.transform());
    const char* names[] = {"Tide", "Player", "Blaze"};
    const char* sizes[] = {"14", "11", "6"};
    for (int i = 0; i < 3; ++i) {
      GameObject& row = Widget(s, rows.transform(), "Row", {0, 1}, {0, 0}, {300, 40});
      // With a top-left pivot, a zero offset puts the row's corner on the content's corner. The
      // three rows get the same offset, which leaves stacking them to the scroll view; at 40 high
      // with gaps of 4 they need 128 of the 150 available.
      row.GetComponent<engine::UIRect>()->pivot = {0, 1};
      Img(row, i == 1 ? glm::vec4(0.95f, 0.55f, 0.1f, 0.85f) : palette::kPanel);
      Label(Widget(s, row.transform(), "Rank", {0, 0.5f}, {24, 0}, {40, 36}), std::to_string(i + 1), 24.0f, palette::kGold);
      Label(Widget(s, row.transform(), "Name", {0, 0.5f}, {150, 0}, {180, 36}), names[i], 24.0f, palette::kWhite,
            engine::Text::Align::Left);
      Label(Widget(s, row.transform(), "Size", {1, 0.5f}, {-40, 0}, {70, 36}), sizes[i], 24.0f, palette::kGold,
            engine::Text::Align::Right);
    }

    GameObject& stick = Widget(s, canvas, "Joystick", {0.5f, 0.0f}, {0, 300}, {240, 240});
    Img(stick, {1, 1, 1, 0.22f}, engine::Image::Shape::Circle);
    stick.AddComponent<engine::Joystick>();

    GameObject& playObject = Widget(s, canvas, "Play", {0.5f, 0.0f}, {-90, 100}, {380, 110});
    Img(playObject, palette::kPlay);
    play = &playObject.AddComponent<engine::Button>();
    // The handler keeps a pointer to this object, so it must neither move nor go away while the
    // button can still be clicked.
    play->onClick.Subscribe([this] { ++clicks; });
    Label(Widget(s, playObject.transform(), "Label", {0.5f, 0.5f}, {0, 0}, {380, 110}), "TAP TO PLAY", 46.0f);
    GameObject& lockedObject = Widget(s, canvas, "Unlock", {0.5f, 0.0f}, {230, 100}, {170, 110});
    // A strong blue is chosen under a button that is then made non-interactable: if the disabled
    // look were not applied, the grey check would see a spread of 0.6 against its limit of 0.2.
    Img(lockedObject, {0.35f, 0.45f, 0.95f, 1});
    locked = &lockedObject.AddComponent<engine::Button>();
    locked->interactable = false;
    GameObject& lockIcon = Widget(s, lockedObject.transform(), "Lock", {0.5f, 0.5f}, {0, 0}, {60, 60});
    Img(lockIcon, palette::kWhite, engine::Image::Shape::Icon).icon = "lock";
  }
};

// Drops alpha and scales the bytes to 0 to 1. Coordinates are cut down to whole pixels, with row 0
// at the top, and are not checked here, so callers must stay inside the image.
glm::vec3 Pixel(const render::Image& img, glm::vec2 p) {
  const glm::u8vec4 c = img.At(static_cast<int>(p.x), static_cast<int>(p.y));
  return glm::vec3(c) / 255.0f;
}
// The gap between the strongest and weakest channel: 0 for any grey, and 0.6 for (0.35, 0.45,
// 0.95).
float Chroma(glm::vec3 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

// Each test opens its own WindowedGame (which owns its window), offscreen.
class WindowedGameTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the offscreen choice is made before a window
  // is opened.
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

// The window tests skip themselves when no context can be had; this one fails instead, so a
// machine without one does not pass unnoticed.
TEST_F(WindowedGameTest, ProbeFindsTheOffscreenContext) { EXPECT_TRUE(app::CanOpenWindow()); }

// Follows one game from creation to destruction: HUD pixels, a click, the damage vignette, then
// the haptics backend's removal. The game is declared after the engine it was given, so it is also
// destroyed first when the test leaves early.
TEST_F(WindowedGameTest, DrawsAPlayableHudOverTheArena) {
  engine::Engine engine;
  HudScene hud;
  engine.AddScene({"hud", [&hud](Scene& s) { hud.Build(s); }});
  engine.LoadScene(0);
  render::WindowOptions options;
  options.vsync = false;
  render::AudioOptions audio;
  audio.enabled = false;
  std::string error;
  auto game = app::WindowedGame::Create(engine, options, audio, &error);
  if (!game) GTEST_SKIP() << "no OpenGL ES 3 window: " << error;
  EXPECT_TRUE(dynamic_cast<render::GamepadHaptics*>(&engine::HapticBackend::Current())) << "installed with the window";
  EXPECT_FALSE(engine::HapticBackend::Current().IsSupported()) << "no gamepad here";
  engine::HapticBackend::Current().Play(engine::HapticBackend::Preset::HeavyImpact);  // harmless without one

  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(game->Frame(1.0f / 60.0f));
    // The 40th frame is left unpresented, because the screenshot reads what was just drawn and the
    // back buffer's contents are not dependable after a swap.
    if (i + 1 < 40) game->Present();
  }
  const std::string path = std::string(WHIRL_BINARY_DIR) + "/hud_screenshot.png";
  ASSERT_TRUE(game->SaveScreenshot(path));
  int w = 0, h = 0, n = 0;
  // Asks for four channels whatever the file holds, so the copy below can count on four bytes per
  // pixel; n receives the file's own count.
  stbi_uc* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  render::Image shot;
  shot.width = w;
  shot.height = h;
  // Copies the pixels before the decoder's buffer is freed. Widening before multiplying keeps the
  // byte count out of int arithmetic.
  shot.rgba.assign(png, png + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(png);
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 1280);
  // Canvas and window are the same size, so the mapping does not scale; it turns upward y into
  // downward rows, taking (270, 100) to (270, 1180).
  const render::CanvasFit fit = render::UiLayout::Fit({720, 1280}, {720, 1280});

  // The play button's face is green, the locked one is greyed out.
  const glm::vec3 play = Pixel(shot, fit.ToWindow({270 - 150, 100 + 35}));
  EXPECT_GT(play.g, play.r + 0.25f);
  EXPECT_GT(play.g, play.b + 0.25f);
  // The centre is (590, 100), and the shift avoids the 60-pixel lock icon, whose white would pass
  // as grey by itself.
  const glm::vec3 locked = Pixel(shot, fit.ToWindow({590 - 70, 100 + 40}));
  EXPECT_LT(Chroma(locked), 0.2f) << "a button that cannot be pressed is grey";
  // The coin is gold.
  const glm::vec3 coin = Pixel(shot, fit.ToWindow({720 - 205 + 34, 1280 - 60}) + glm::vec2(4, 4));
  EXPECT_GT(coin.r, 0.7f);
  EXPECT_GT(coin.r, coin.b + 0.4f);
  // The timer's digits: white strokes with dark outlines inside its panel.
  int bright = 0, dark = 0;
  // The timer's centre is at canvas y 1220, which is row 60, and its panel spans rows 25 to 95.
  // The scan covers rows 35 to 84 and stays 10 pixels inside the panel's sides, so its rounded
  // corners and the arena are left out.
  for (int y = 1280 - 1245; y < 1280 - 1195; ++y) {
    for (int x = 285; x < 435; ++x) {
      const glm::vec3 c = Pixel(shot, {x, y});
      bright += (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ? 1 : 0;
      // Bare panel does not count as outline: its colour blended at 0.72 over the lighter grass
      // sums to about 0.5, above the 0.3 limit.
      dark += (c.r + c.g + c.b < 0.3f) ? 1 : 0;
    }
  }
  EXPECT_GT(bright, 200) << "no timer digits";
  EXPECT_GT(dark, 200) << "no outline round the digits";
  // The hero's health bar floats over its head: red on the left of the bar (70 % full).
  const auto bar = render::UiLayout::PlaceInWorld(game->frame().camera, {720, 1280}, {0, 2.35f, 1}, {0.5f, 0.5f},
                                                  {0.1f, 0.06f}, {1.5f, 0.2f});
  ASSERT_TRUE(bar);
  const glm::vec3 health = Pixel(shot, {bar->box.min.x + bar->box.Size().x * 0.3f, bar->box.Center().y});
  EXPECT_GT(health.r, health.g + 0.4f) << "health fill missing";
  // At 95 % of the width the point is past both the red fill, which ends at 0.7, and the white
  // one, which ends at 0.85.
  const glm::vec3 empty = Pixel(shot, {bar->box.min.x + bar->box.Size().x * 0.95f, bar->box.Center().y});
  EXPECT_LT(empty.r + empty.g + empty.b, 0.6f) << "the empty end shows the dark background";

  // A click on the play button, through SDL, reaches the game in the next frame.
  const glm::vec2 at = fit.ToWindow({270, 100});
  app::test::PushTap(at);
  game->Present();
  ASSERT_TRUE(game->Frame(1.0f / 60.0f));
  // Exactly one: the press and release together must not count twice.
  EXPECT_EQ(hud.clicks, 1);

  // Damage: the vignette reddens the edges and leaves the middle alone.
  const render::Image before = [&] {
    game->Present();
    game->Frame(0.0f);
    return game->renderer().ReadPixels();
  }();
  hud.vignette->color.a = 0.6f;
  game->Present();
  game->Frame(0.0f);
  const render::Image after = game->renderer().ReadPixels();
  const glm::vec3 edgeBefore = Pixel(before, {360, 1275}), edgeAfter = Pixel(after, {360, 1275});
  // Compares red minus green, not red alone, so a general brightening would not pass. At full
  // strength the vignette could add up to about 0.5 here.
  EXPECT_GT(edgeAfter.r - edgeAfter.g, edgeBefore.r - edgeBefore.g + 0.2f);
  // Exact equality is possible because time stood still; even a faint tint in the middle would
  // fail.
  EXPECT_EQ(before.At(360, 560), after.At(360, 560));
  hud.vignette->color.a = 0.0f;

  // Destroys the game while the engine still lives, to show that the global haptics backend does
  // not outlast the window.
  game.reset();
  EXPECT_FALSE(dynamic_cast<render::GamepadHaptics*>(&engine::HapticBackend::Current())) << "uninstalled with the window";
}


TEST_F(WindowedGameTest, TheRealArenaAnswersTapsTypingAndTheStick) {
  app::test::ShippedArenaWindow w(5);
  // A session that fails to load is an error, while a missing window is a limit of the machine, so
  // the first fails and the second skips.
  ASSERT_TRUE(w.session) << w.error;
  if (!w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << w.error;
  auto& game = w.game;
  engine::Engine& engine = w.engine();
  const auto step = [&](int frames) { w.Step(frames); };
  ASSERT_TRUE(w.OpenArena()) << "the arena never opened";
  Scene& scene = *engine.activeScene();
  // Lays the interface out afresh on each call, because panels open and close between taps. A
  // fatal assertion cannot be used in a lambda that returns a value, so a missing widget records a
  // failure and yields a point outside the window.
  const auto centreOf = [&](const engine::Component& c) {
    for (const render::UiNode& n : game->ui().Layout(scene, game->frame().camera, {720, 1280})) {
      if (n.object == &c.gameObject()) return n.box.Center();
    }
    ADD_FAILURE() << c.gameObject().name() << " is not on screen";
    return glm::vec2(-100.0f);
  };

  // The name: tap the field, type, Return.
  engine::InputField* field = game::UIManager::Instance().nameInputField.Get();
  ASSERT_TRUE(field);
  app::test::PushTap(centreOf(*field));
  step(1);
  // Has to hold before typing, since the keys pushed below are meant for the focused field.
  ASSERT_EQ(game->ui().focused(), field);
  // Rub out the name it shows, then type a new one.
  for (std::size_t i = 0; i < field->text().size(); ++i) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    key.key.repeat = i > 0 ? 1 : 0;
    SDL_PushEvent(&key);
  }
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // Bounded by the event's fixed buffer and always terminated.
  SDL_strlcpy(text.text.text, "Ada", sizeof text.text.text);
  SDL_PushEvent(&text);
  app::test::PushKey(SDL_SCANCODE_RETURN);
  // The queue keeps its order, so the rubbing out, the new text and Return arrive as they were
  // pushed.
  step(2);
  EXPECT_EQ(field->text(), "Ada");
  EXPECT_EQ(engine.preferences().GetString("PlayerName"), "Ada") << "Return saved the name";

  // Play.
  game::MenuFlow* flow = scene.FindObjectOfType<game::MenuFlow>();
  ASSERT_TRUE(flow && flow->playButton);
  app::test::PushTap(centreOf(*flow->playButton));
  step(2);
  // Stops the test here if the match did not start, as the hero and joystick checks depend on it.
  ASSERT_TRUE(game::GameManager::Instance().isGameStarted);
  EXPECT_FALSE(flow->menuPanel->activeSelf());
  EXPECT_TRUE(flow->matchHud->activeSelf());

  // Hold a finger on the lower half and push it up: the hero walks.
  game::Character* hero = game::GameManager::Instance().player.Get();
  ASSERT_TRUE(hero);
  const glm::vec3 before = hero->transform().position();
  app::test::PushMouse(SDL_MOUSEBUTTONDOWN, {360, 1000});
  // Lets the press be handled in a frame of its own before the finger moves, so the drag starts
  // from (360, 1000).
  step(1);
  // Window y grows downwards, so going from 1000 to 880 is a 120-pixel push up, enough for the
  // full deflection checked below.
  app::test::PushMouse(SDL_MOUSEMOTION, {360, 880});
  step(45);
  auto* stick = game::UIManager::Instance().joystick.Get();
  ASSERT_TRUE(stick);
  EXPECT_TRUE(stick->pressed());
  EXPECT_NEAR(stick->Vertical(), 1.0f, 1e-3f);
  const glm::vec3 after = hero->transform().position();
  // Measures across the ground and leaves height out, so a change in y alone does not count as
  // walking.
  EXPECT_GT(glm::distance(glm::vec2(after.x, after.z), glm::vec2(before.x, before.z)), 1.0f) << "the hero did not move";
  app::test::PushMouse(SDL_MOUSEBUTTONUP, {360, 880});
  step(1);
  EXPECT_FALSE(stick->pressed());
  EXPECT_EQ(stick->Direction(), glm::vec2(0.0f));
  const std::string path = std::string(WHIRL_BINARY_DIR) + "/arena_screenshot.png";
  EXPECT_TRUE(game->SaveScreenshot(path));
}

// Steps until three arena frames have been drawn, giving up after 300. The frame in which a scene
// loads must draw nothing, because the camera has not yet been moved from its authored place.
TEST_F(WindowedGameTest, ANewSceneFirstShowsOnceItHasPlacedItsCamera) {
  app::test::ShippedArenaWindow w(2);
  ASSERT_TRUE(w.session) << w.error;
  if (!w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << w.error;
  auto& game = w.game;
  engine::Engine& engine = w.engine();
  int arenaFramesDrawn = 0;
  bool skippedTheLoad = false;
  for (int i = 0; i < 300 && arenaFramesDrawn < 3; ++i) {
    const int loads = engine.loadCount();
    ASSERT_TRUE(game->Frame(1.0f / 60.0f));
    game->Present();
    // The count was taken before the frame, so a difference means a scene opened during it. This
    // comes before the scene index check because the new scene is already active by then.
    if (engine.loadCount() != loads) {
      EXPECT_FALSE(game->drawn()) << "the frame that opened a scene drew it before its first frame";
      skippedTheLoad = true;
      continue;
    }
    if (engine.activeScene()->buildIndex() != 1) continue;
    ASSERT_TRUE(game->drawn());
    ++arenaFramesDrawn;
    // The view over the arena, not the camera's authored spot on the ground.
    EXPECT_GT(game->frame().camera.position.y, 4.0f) << "arena frame " << arenaFramesDrawn;
  }
  EXPECT_TRUE(skippedTheLoad);
  EXPECT_EQ(arenaFramesDrawn, 3);
}

// Uses no fixture because it needs no window: the rumble values come from a static lookup.
TEST(GamepadHapticsTest, PresetsRumbleHarderTheHeavierTheyAre) {
  using P = engine::HapticBackend::Preset;
  const auto strength = [](P p) {
    const render::GamepadHaptics::Rumble r = render::GamepadHaptics::RumbleFor(p);
    // Weighs both motors by duration, so a weak long rumble can outrank a strong short one: 0.2
    // and 0.3 for 40 ms score 20.
    return (r.low + r.high) * static_cast<float>(r.milliseconds);
  };
  EXPECT_LT(strength(P::LightImpact), strength(P::MediumImpact));
  EXPECT_LT(strength(P::MediumImpact), strength(P::HeavyImpact));
  EXPECT_LT(strength(P::Selection), strength(P::Success));
  EXPECT_LT(strength(P::Success), strength(P::Failure));
  for (const P p : {P::Selection, P::Success, P::Warning, P::Failure, P::LightImpact, P::MediumImpact, P::HeavyImpact,
                    P::RigidImpact, P::SoftImpact}) {
    const render::GamepadHaptics::Rumble r = render::GamepadHaptics::RumbleFor(p);
    EXPECT_GT(r.milliseconds, 0);
    EXPECT_LE(r.milliseconds, 400) << "a tap, not a buzz";
    // Either motor may be still, but not both, or the preset could not be felt.
    EXPECT_GT(r.low + r.high, 0.0f);
    EXPECT_LE(std::max(r.low, r.high), 1.0f);
  }
  render::GamepadHaptics pad;  // without SDL's controllers up: unsupported, and quiet
  EXPECT_FALSE(pad.IsSupported());
  // Nothing to compare afterwards; the call passes by returning without a controller.
  pad.Play(P::Success);
}

}  // namespace

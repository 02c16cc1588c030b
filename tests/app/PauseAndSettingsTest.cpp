/*
 * Follows a player's settings to the audio gain and the graphics tier, then plays through pausing
 * in a real window. The first test hands settings to the applier directly, then lets it read them
 * from a running scene's store. The window tests share one long script that pushes SDL events and
 * steps frames so that the game handles them. Each stage of that script starts from the state the
 * one before it left, so its order matters.
 */
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/SettingsApplier.h"
#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/GraphicsQuality.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsStore.h"
#include "game/sim/GameSession.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SettingsPanel.h"
#include "render/Audio.h"
#include "render/AudioBridge.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/ShippedArenaWindow.h"
#include "support/WindowInput.h"

namespace {

TEST(SettingsApplier, TheVolumeReachesTheAudioAsTheMasterGain) {
  render::AudioOptions silent;
  // No sound device is needed, because the checks read the gain from the bridge.
  silent.enabled = false;
  render::Audio audio(silent);
  render::AudioBridge bridge(audio);
  app::SettingsApplier applier(bridge);
  struct Case {
    bool soundOn;
    int volume;
    float gain;
  };
  // The volume is a percentage, so 40 becomes a gain of 0.4. Sound switched off wins over the
  // volume, and volume 0 is silent even with sound on.
  for (const Case c : {Case{true, 100, 1.0f}, Case{true, 40, 0.4f}, Case{false, 40, 0.0f}, Case{true, 0, 0.0f}}) {
    game::GameSettings s;
    s.soundOn = c.soundOn;
    s.volume = c.volume;
    applier.Apply(s);
    EXPECT_FLOAT_EQ(bridge.masterVolume(), c.gain) << "sound " << c.soundOn << ", volume " << c.volume;
  }

  // From a running scene: what its settings screen changes is heard at the next frame.
  engine::Engine engine;
  engine.AddScene({"empty", [](engine::Scene&) {}});
  engine.LoadScene(0);
  // The last case above left the gain at 0, so reading 1 afterwards shows that this call took
  // fresh settings from the scene.
  applier.Apply(engine);
  EXPECT_FLOAT_EQ(bridge.masterVolume(), 1.0f) << "a first start plays at full volume";
  game::GameSettings quieter;
  quieter.volume = 30;
  quieter.graphicsQuality = game::GraphicsQualitySetting::High;
  engine.activeScene()->GetSystem<game::SettingsStore>().Change(quieter);
  // Changing the store does not by itself reach the bridge in this test; the applier has to run
  // again, as it would on the next frame.
  applier.Apply(engine);
  EXPECT_FLOAT_EQ(bridge.masterVolume(), 0.3f);
  EXPECT_EQ(applier.graphicsQuality(), game::GraphicsQualitySetting::High);
  EXPECT_EQ(engine::GraphicsQuality::tier(), engine::QualityTier::High) << "the renderer's tier is fixed";
  // Copied from the previous settings so that the quality is the one thing that changes.
  game::GameSettings automatic = quieter;
  automatic.graphicsQuality = game::GraphicsQualitySetting::Auto;
  engine.activeScene()->GetSystem<game::SettingsStore>().Change(automatic);
  applier.Apply(engine);
  // The tier is static state shared by the whole process, and an empty one means that no tier is
  // forced.
  EXPECT_FALSE(engine::GraphicsQuality::tier().has_value()) << "auto hands the choice back to the renderer";
}

using app::test::PushKey;
using app::test::PushTap;

class PauseInAWindow : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the offscreen video driver is chosen before a
  // window is opened.
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

// The real arena in a window of `size`: the pause keys, the pause button and the settings screen
// as a player reaches them, each looked at in a picture written next to the build.
void PlayAndPause(glm::ivec2 size, const std::string& shape) {
  app::test::ShippedArenaWindow w(9, true, size);
  // A missing session is a failure, while a session without a game means this machine cannot open
  // the window, and the test is skipped.
  ASSERT_TRUE(w.session) << w.error;
  if (!w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << w.error;
  auto& game = w.game;
  engine::Engine& engine = w.engine();
  const auto step = [&](int frames) { w.Step(frames); };
  ASSERT_TRUE(w.OpenArena()) << "the arena never opened";
  engine::Scene& scene = *engine.activeScene();
  auto* pause = scene.FindObjectOfType<game::PausePanel>();
  ASSERT_TRUE(pause);
  const glm::vec2 window(game->window().Size());
  // Lays the UI out anew on each call, since panels open and close between taps. A widget that is
  // not found records a failure and yields a point outside the window, so the tap that follows
  // hits nothing.
  const auto centreOf = [&](const engine::Component& c) {
    for (const render::UiNode& n : game->ui().Layout(scene, game->frame().camera, window)) {
      if (n.object == &c.gameObject()) return n.box.Center();
    }
    ADD_FAILURE() << c.gameObject().name() << " is not on screen";
    return glm::vec2(-100.0f);
  };

  // P on the menu pauses nothing; the menu's settings button opens the settings, Escape closes them.
  PushKey(SDL_SCANCODE_P);
  step(1);
  EXPECT_FALSE(pause->paused());
  EXPECT_TRUE(game->SaveScreenshot(std::string(WHIRL_BINARY_DIR) + "/menu_" + shape + ".png"));
  PushTap(centreOf(*pause->menuSettingsButton));
  step(2);
  EXPECT_TRUE(pause->settings->isOpen()) << "the menu's settings button, tapped";
  EXPECT_FALSE(engine.time().paused()) << "settings on the menu pause nothing";
  PushKey(SDL_SCANCODE_ESCAPE);
  step(1);
  EXPECT_FALSE(pause->settings->isOpen());
  EXPECT_TRUE(pause->menuSettingsButton->gameObject().activeSelf());

  scene.FindObjectOfType<game::MenuFlow>()->Play();
  step(90);
  // Fatal, because all that follows needs a running match; on the menu the pause key does nothing.
  ASSERT_EQ(game::GameManager::Instance().currentGameState, game::GameManager::GameState::Gameplay);

  // P opens the panel, Escape closes it; so does the gamepad's Start through the same path.
  PushKey(SDL_SCANCODE_P);
  step(1);
  EXPECT_TRUE(pause->paused() && pause->panel->activeSelf()) << "P pauses";
  const double frozen = engine.time().time();
  step(30);
  // Exact equality is intended: a paused clock must not advance at all over the 30 frames.
  EXPECT_EQ(engine.time().time(), frozen);
  PushKey(SDL_SCANCODE_ESCAPE);
  step(1);
  EXPECT_FALSE(pause->paused()) << "Escape resumes";
  EXPECT_GT(engine.time().time(), frozen);

  // Another window taking the focus pauses the match.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // The event has to carry the id of the game's own window to count as that window losing the
  // focus.
  focus.window.windowID = SDL_GetWindowID(game->window().sdlWindow());
  SDL_PushEvent(&focus);
  step(1);
  EXPECT_TRUE(pause->paused()) << "a lost focus pauses";
  PushTap(centreOf(*pause->resumeButton));
  step(2);
  EXPECT_FALSE(pause->paused()) << "the resume button, tapped";

  // The pause button on the HUD, tapped.
  step(10);
  EXPECT_TRUE(game->SaveScreenshot(std::string(WHIRL_BINARY_DIR) + "/match_" + shape + ".png"));
  PushTap(centreOf(*pause->pauseButton));
  step(12);
  // Fatal, since the next taps aim at widgets on the pause panel.
  ASSERT_TRUE(pause->paused()) << "the pause button, tapped";
  EXPECT_TRUE(game->SaveScreenshot(std::string(WHIRL_BINARY_DIR) + "/pause_" + shape + ".png"));

  PushTap(centreOf(*pause->settingsButton));
  step(2);
  ASSERT_TRUE(pause->settings->isOpen());
  PushTap(centreOf(*pause->settings->volumeDownButton));
  step(2);
  // One tap takes the volume from its initial 100 down by ten.
  EXPECT_EQ(scene.GetSystem<game::SettingsStore>().current().volume, 90);
  // The script never calls the applier itself, so this also checks that the windowed game passes
  // changed settings on while the match is paused.
  EXPECT_FLOAT_EQ(game->audio().masterVolume(), 0.9f) << "heard at once";
  EXPECT_TRUE(game->SaveScreenshot(std::string(WHIRL_BINARY_DIR) + "/settings_" + shape + ".png"));
  // Escape closes one layer at a time: here the settings go and the match stays paused, whereas on
  // the bare pause panel the same key resumed it.
  PushKey(SDL_SCANCODE_ESCAPE);
  step(1);
  EXPECT_FALSE(pause->settings->isOpen());
  EXPECT_TRUE(pause->paused() && pause->panel->activeSelf()) << "back on the pause panel";
}

// Each shape is a test of its own, with a new window and session, and the shape's name keeps their
// pictures apart.
TEST_F(PauseInAWindow, PortraitKeysButtonsAndSettings) { PlayAndPause({720, 1280}, "portrait"); }
TEST_F(PauseInAWindow, LandscapeKeysButtonsAndSettings) { PlayAndPause({1280, 720}, "landscape"); }

}  // namespace

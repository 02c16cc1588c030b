#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/GraphicsQuality.h"
#include "game/sim/GameSession.h"
#include "render/Audio.h"
#include "render/FrameStats.h"
#include "render/QualityGovernor.h"
#include "render/RenderFrame.h"
#include "render/Window.h"
#include "app/CardPortraits.h"

namespace engine {
class Engine;
}

namespace render {
class AudioBridge;
class Renderer;
class SceneRenderer;
class UiRenderer;
}  // namespace render

namespace app {

class InputMapper;

class SettingsApplier;

/// Where the frames' time went, milliseconds summed over every frame since the window opened:
/// reading the input, the engine's frame (game, physics, navigation), gathering what to draw,
/// the scene's GL calls, the UI (laid out, drawn, sent to GL), the sound requests, the present.
struct FrameParts {
  double input = 0.0;
  double simulation = 0.0;
  double build = 0.0;
  double scene = 0.0;
  double ui = 0.0;
  double sound = 0.0;
  double present = 0.0;
};

/// Quick probe: SDL video comes up and a hidden window gets an OpenGL ES 3 context.
bool CanOpenWindow();

/// The window around a running engine: each frame polls input, feeds the UI, steps the engine,
/// draws the scene and the UI and plays the sounds asked for. It times every frame shown, for
/// the statistics and for the quality governor, which picks the tier the next frame is drawn at
/// (engine::GraphicsQuality holds the player's choice). Installs gamepad haptics while it
/// lives. One per process, like the Window it owns. It lives with the app because it is where
/// the game and the window layer meet; neither of them knows the other.
class WindowedGame {
 public:
  /// Opens the window, renderer, UI and sound for `engine` (which must outlive it); null and
  /// `error` filled when no window or renderer can be had.
  static std::unique_ptr<WindowedGame> Create(engine::Engine& engine, const render::WindowOptions& window = {},
                                              const render::AudioOptions& audio = {}, std::string* error = nullptr);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  /// One frame of `dt` seconds: input (background and foreground pause the engine, a quit request
  /// quits it, the pause keys and a lost focus reach the pause panel), the player's settings,
  /// engine frame, scene, UI, sound. Nothing is shown until Present. A frame at whose end a scene
  /// was opened draws nothing: the new scene first shows after its first frame. False once the
  /// engine was asked to quit.
  bool Frame(float dt);
  /// Shows the frame drawn by the last Frame (nothing when it drew nothing).
  void Present();
  /// Runs in real time until quit: Frame with the measured frame time, then Present, then
  /// `afterFrame` (when set). Returns 0.
  int Run();
  std::function<void()> afterFrame;
  /// What hears (a recorder) or plays (a replay) every engine frame; null for none. A tap that
  /// steers keeps the player's input away from the game.
  void SetTap(game::FrameTap* tap) { _tap = tap; }
  /// Runs the frames of `engine` (which must outlive its use) with `tap` from the next Frame on:
  /// a replay played in this window, then the player's own game again. The sounds of the other
  /// engine stop; the back control's press is forgotten.
  void Drive(engine::Engine& engine, game::FrameTap* tap);
  /// While a steering tap plays: the player asked to leave it (the back key, Android back,
  /// gamepad B, or a press on the BACK pill drawn beside the badge) since the last Drive.
  [[nodiscard]] bool leaveAsked() const { return _leaveAsked; }
  /// Writes the last frame drawn as a PNG; false when it cannot be written.
  bool SaveScreenshot(const std::string& path) const;

  [[nodiscard]] render::Window& window() { return *_window; }
  [[nodiscard]] render::UiRenderer& ui() { return *_ui; }
  [[nodiscard]] render::Renderer& renderer() { return *_renderer; }
  [[nodiscard]] const render::RenderFrame& frame() const { return _frame; }
  /// The input of the last Frame.
  [[nodiscard]] const render::InputState& input() const { return _input; }
  /// What every frame shown so far cost: from the start of its Frame to the end of its Present.
  [[nodiscard]] const render::FrameStats& stats() const { return _stats; }
  /// Where the frames' time went so far.
  [[nodiscard]] const FrameParts& parts() const { return _parts; }
  /// The quality tier frames are drawn at now.
  [[nodiscard]] engine::QualityTier quality() const { return _tier; }
  [[nodiscard]] render::AudioBridge& audio() { return *_bridge; }
  /// What puts the player's settings into sound and graphics.
  [[nodiscard]] SettingsApplier& settings() { return *_settings; }
  /// True when the last Frame drew a picture.
  [[nodiscard]] bool drawn() const { return _drawn; }

 private:
  explicit WindowedGame(engine::Engine& engine);
  /// The sign that what shows is a replay, not the player's own match.
  void DrawReplayBadge(glm::vec2 window);
  /// Where the BACK pill of a replay sits, window points (min, max).
  [[nodiscard]] static std::pair<glm::vec2, glm::vec2> BackPill(glm::vec2 window);
  engine::Engine* _engine;
  std::unique_ptr<render::Window> _window;
  std::unique_ptr<render::Renderer> _renderer;
  std::unique_ptr<render::Audio> _audio;
  std::unique_ptr<render::AudioBridge> _bridge;
  std::unique_ptr<SettingsApplier> _settings;
  std::unique_ptr<render::UiRenderer> _ui;
  std::unique_ptr<InputMapper> _inputMapper;  ///< What the window heard, done to the widgets and the commands.
  std::unique_ptr<render::SceneRenderer> _scene;
  render::RenderFrame _frame;
  render::InputState _input;
  render::QualityGovernor _governor;
  render::FrameStats _stats;
  engine::QualityTier _tier = engine::QualityTier::High;
  double _frameStart = 0.0;  // wall clock and process CPU clock at the start of the frame being drawn
  double _cpuStart = 0.0;
  bool _drawn = false;       // the frame since the last Present was drawn (not skipped in the background)
  bool _shown = false;       // a frame has been presented
  std::vector<unsigned> _textures;  // the card portraits
  game::FrameTap* _tap = nullptr;
  // The portraits are sent to the GPU as the window opens and read back in one go at the first
  // frame drawn, so the GPU draws them while the game starts: drawn and read back at the first
  // frame they held it back (on a phone's page most of a second at 4x CPU). Their scene renderer stays for the game's life, holding the studio's
  // meshes, so none is freed while the renderer may still hold a copy of it.
  std::unique_ptr<CardPortraits> _portraits;
  std::unique_ptr<render::SceneRenderer> _portraitScenes;
  void DrawPortraits();
  FrameParts _parts;
  bool _leaveAsked = false;
};

/// The whole game in a window: a game session on its first scene, then the real-time loop until
/// the player quits. With `window.screenshot` set it instead plays `window.frames` frames of
/// 1/60 s with the autopilot steering (pressing play once the arena is up when more than 240
/// frames are asked for, so the match shows), saves the picture and returns. Returns 0 on
/// success, 1 when no window could be opened or the picture not saved. `window.quality` and
/// `window.stats` choose the quality tier and print the frame statistics at exit.
/// With `pressUnlock` (screenshots of the card row) a card is bought once the menu is up: the unlock
/// button pressed twice, as a player confirms a purchase.
int RunWindowed(game::SessionOptions session, render::WindowOptions window, bool pressUnlock = false);

}  // namespace app

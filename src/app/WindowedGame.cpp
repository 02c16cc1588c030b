#include "app/WindowedGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <imgui.h>

#include "app/InputMapper.h"
#include "app/PauseKeys.h"
#include "app/SettingsApplier.h"
#include "app/WatchAgain.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/platform/HapticBackend.h"
#include "engine/prefs/Preferences.h"
#include "game/sim/GameSession.h"
#include "app/CardPortraits.h"
#include "game/ui/HudFactory.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "render/AudioBridge.h"
#include "render/GamepadHaptics.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/UiRenderer.h"

namespace app {

using render::Audio;
using render::AudioBridge;
using render::AudioOptions;
using render::FrameStats;
using render::GamepadHaptics;
using render::Renderer;
using render::RendererOptions;
using render::SceneRenderer;
using render::UiRenderer;
using render::UiRendererOptions;
using render::Window;
using render::WindowGeometry;
using render::WindowOptions;

namespace {

// Where the last session's window was, stored with the progress.
constexpr const char* kWindowKeys[] = {"WindowX", "WindowY", "WindowWidth", "WindowHeight"};

std::optional<WindowGeometry> LoadWindowGeometry(const engine::Preferences& prefs) {
  for (const char* key : kWindowKeys) {
    if (!prefs.HasKey(key)) return std::nullopt;
  }
  return WindowGeometry{{prefs.GetInt(kWindowKeys[0]), prefs.GetInt(kWindowKeys[1])},
                        {prefs.GetInt(kWindowKeys[2]), prefs.GetInt(kWindowKeys[3])}};
}

void StoreWindowGeometry(engine::Preferences& prefs, const WindowGeometry& g) {
  if (g.size.x <= 0 || g.size.y <= 0) return;
  prefs.SetInt(kWindowKeys[0], g.position.x);
  prefs.SetInt(kWindowKeys[1], g.position.y);
  prefs.SetInt(kWindowKeys[2], g.size.x);
  prefs.SetInt(kWindowKeys[3], g.size.y);
  prefs.Save();
}

}  // namespace

bool CanOpenWindow() {
  WindowOptions probe;
  probe.width = 64;
  probe.height = 64;
  probe.hidden = true;
  probe.resizable = false;
  probe.vsync = false;
  probe.ui = false;
  return Window::Create(probe) != nullptr;
}

std::unique_ptr<WindowedGame> WindowedGame::Create(engine::Engine& engine, const WindowOptions& window,
                                                   const AudioOptions& audio, std::string* error) {
  std::unique_ptr<WindowedGame> g(new WindowedGame(engine));
  WindowOptions options = window;
  options.ui = true;
  g->_window = Window::Create(options, error);
  if (!g->_window) return nullptr;
  g->_tier = g->_governor.tier();
  g->_renderer = Renderer::Create(*g->_window, RendererOptions::ForTier(g->_tier), error);
  if (!g->_renderer) return nullptr;
  // Fonts go into Dear ImGui before its first frame builds the font texture.
  UiRendererOptions uiOptions;
  uiOptions.pixelDensity = g->_window->PixelDensity();
  g->_ui = std::make_unique<UiRenderer>(uiOptions);
  g->_inputMapper = std::make_unique<InputMapper>(*g->_ui);
  g->_scene = std::make_unique<SceneRenderer>();
  // The hero cards' portraits, drawn by the same renderers: sent to the GPU now, read back at the
  // first frame, so the GPU draws them while the game starts.
  g->_portraits = std::make_unique<CardPortraits>();
  g->_portraitScenes = std::make_unique<SceneRenderer>();
  g->_portraits->QueueRest(*g->_renderer, *g->_portraitScenes, g->_window->DrawableSize());
  g->_audio = std::make_unique<Audio>(audio);
  g->_bridge = std::make_unique<AudioBridge>(*g->_audio);
  g->_settings = std::make_unique<SettingsApplier>(*g->_bridge);
  g->_settings->Apply(engine);
  engine::HapticBackend::Install(std::make_shared<GamepadHaptics>());
  return g;
}

WindowedGame::WindowedGame(engine::Engine& engine) : _engine(&engine) {}

void WindowedGame::Drive(engine::Engine& engine, game::FrameTap* tap) {
  _engine = &engine;
  _tap = tap;
  _leaveAsked = false;
  _bridge->StopAll();  // the other engine's loops can no longer ask to stop
  _settings->Apply(engine);
}

WindowedGame::~WindowedGame() {
  if (_window) engine::HapticBackend::Install(nullptr);  // the controller goes away with SDL
  _settings.reset();
  _bridge.reset();
  _audio.reset();
  _inputMapper.reset();
  _ui.reset();
  if (_renderer) {
    for (const unsigned t : _textures) _renderer->DeleteTexture(t);
  }
  _renderer.reset();
  _window.reset();
}

bool WindowedGame::Frame(float dt) {
  // The sound clips are made one a frame once a picture is up, outside the frame's own time.
  if (_shown) _audio->SynthesizeNext();
  _frameStart = FrameStats::WallSeconds();
  _cpuStart = FrameStats::ProcessCpuSeconds();
  double mark = _frameStart;
  const auto lap = [&mark](double& part) {
    const double now = FrameStats::WallSeconds();
    part += (now - mark) * 1000.0;
    mark = now;
  };
  _drawn = false;
  _engine->MakeCurrent();  // the input below is this engine's, whichever ran last
  _input = _window->PollEvents();
  if (_input.quitRequested) _engine->Quit();
  if (_input.enteredBackground) {
    _engine->SetApplicationPaused(true);
    _audio->SetPaused(true);
  }
  if (_input.enteredForeground) {
    _engine->SetApplicationPaused(false);
    _audio->SetPaused(false);
  }
  if (_engine->quitRequested()) return false;
  if (_input.inBackground) return true;  // nothing to show, nothing to run
  if (_input.resized) _ui->SetPixelDensity(_window->PixelDensity());  // dragged onto another screen

  const glm::vec2 size(_input.windowSize);
  if (engine::Scene* s = _engine->activeScene()) {
    // A replay steers alone: the player watches it (the stick still shows what it does), and
    // may only leave it.
    if (_tap && _tap->steers()) {
      const auto [lo, hi] = BackPill(size);
      const glm::vec2 at = _input.pointer.position;
      const bool onPill = at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y;
      if (_input.backPressed || (_input.pointer.pressed && onPill)) _leaveAsked = true;
    } else {
      // A pause key shows or hides the pause panel at once: what was drawn no longer holds.
      if (ForwardPauseInput(*s, _input, _ui->focused() != nullptr)) _ui->ForgetDrawnLayout();
      _inputMapper->HandleInput(*s, _input, _frame.camera, size);
    }
    MapStick(*s);
  }
  lap(_parts.input);
  const int loadsBefore = _engine->loadCount();
  if (_tap) _tap->BeforeFrame(*_engine, dt);
  _engine->Frame(dt);
  if (_tap) _tap->AfterFrame(*_engine);
  _settings->Apply(*_engine);
  lap(_parts.simulation);
  // A scene opened at the end of this frame has not run a frame yet: its camera still stands
  // where it was authored (on the ground) and its bars where they were made. The last picture
  // stays up until the new scene has placed everything once.
  if (_engine->loadCount() != loadsBefore) {
    _ui->ForgetDrawnLayout();  // its widgets went with the old scene
    _bridge->Pump(_engine->loadCount());
    lap(_parts.sound);
    return !_engine->quitRequested();
  }

  engine::Scene* scene = _engine->activeScene();
  if (scene) {
    _scene->Build(*scene, size, _frame);
  } else {
    _frame.items.clear();
  }
  DrawPortraits();
  lap(_parts.build);
  if (const engine::QualityTier tier = _governor.tier(); tier != _tier) {
    _tier = tier;
    _renderer->SetOptions(RendererOptions::ForTier(tier));
  }
  _renderer->Render(_frame);
  _drawn = true;
  _scene->ReleaseUnused([this](const engine::Mesh* m) { _renderer->ForgetMesh(m); });
  lap(_parts.scene);
  _renderer->BeginUi();
  if (scene) _ui->Draw(*scene, _frame.camera, size, _scene->arrows());
  if (_tap && _tap->steers()) DrawReplayBadge(size);
  _renderer->EndUi();
  lap(_parts.ui);
  _bridge->Pump(_engine->loadCount());
  lap(_parts.sound);
  return !_engine->quitRequested();
}

void WindowedGame::DrawReplayBadge(glm::vec2 window) {
  // Drawn by the window, not built into the scene: the replayed scene holds what the match held.
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  const float unit = std::min(window.x, window.y);
  const float pixels = unit * 0.04f;
  const char* text = "REPLAY";
  const ImVec2 extent = font->CalcTextSizeA(pixels, 1e9f, 0.0f, text);
  const ImVec2 centre(window.x * 0.5f, unit * 0.165f);
  const ImVec2 pad(pixels * 0.7f, pixels * 0.3f);
  const ImVec2 lo(centre.x - extent.x * 0.5f - pad.x, centre.y - extent.y * 0.5f - pad.y);
  const ImVec2 hi(centre.x + extent.x * 0.5f + pad.x, centre.y + extent.y * 0.5f + pad.y);
  list.AddRectFilled(lo, hi, IM_COL32(200, 40, 40, 220), (hi.y - lo.y) * 0.5f);
  list.AddText(font, pixels, ImVec2(lo.x + pad.x, lo.y + pad.y), IM_COL32(255, 255, 255, 255), text);

  // The way out, big enough for a thumb.
  const auto [backLo, backHi] = BackPill(window);
  list.AddRectFilled(ImVec2(backLo.x, backLo.y), ImVec2(backHi.x, backHi.y), IM_COL32(20, 23, 41, 210),
                     (backHi.y - backLo.y) * 0.5f);
  const char* back = "< BACK";
  const ImVec2 backExtent = font->CalcTextSizeA(pixels, 1e9f, 0.0f, back);
  list.AddText(font, pixels,
               ImVec2((backLo.x + backHi.x - backExtent.x) * 0.5f, (backLo.y + backHi.y - backExtent.y) * 0.5f),
               IM_COL32(255, 255, 255, 255), back);
}

std::pair<glm::vec2, glm::vec2> WindowedGame::BackPill(glm::vec2 window) {
  // Top right under the coins, where the match draws nothing of its own; a thumb's height at
  // least however small the window.
  const float unit = std::min(window.x, window.y);
  const float h = std::max(48.0f, unit * 0.11f);
  const float w = h * 2.5f;
  const glm::vec2 hi(window.x - unit * 0.03f, unit * 0.15f + h);
  return {hi - glm::vec2(w, h), hi};
}

void WindowedGame::DrawPortraits() {
  if (!_portraits) return;
  const int first = _portraits->next();
  std::vector<render::Image> pictures;
  if (_portraits->queued()) {
    pictures = _portraits->TakeQueued(*_renderer);
  } else {
    pictures = _portraits->DrawRest(*_renderer, *_portraitScenes, _window->DrawableSize());
  }
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const unsigned texture = pictures[k].rgba.empty() ? 0 : _renderer->UploadTexture(pictures[k]);
    if (texture == 0) continue;
    _textures.push_back(texture);
    _ui->SetImage(game::HudFactory::PortraitId(first + static_cast<int>(k)), texture);
  }
  _portraits.reset();  // its meshes stay held by _portraitScenes
}

void WindowedGame::Present() {
  if (!_drawn) return;  // in the background, or a scene just opened: the last picture stays up
  const double before = FrameStats::WallSeconds();
  _window->Present();
  _shown = true;
  const double after = FrameStats::WallSeconds();
  _parts.present += (after - before) * 1000.0;
  const double seconds = after - _frameStart;
  const double cpu = FrameStats::ProcessCpuSeconds() - _cpuStart;
  _stats.Add(seconds, cpu, _renderer->stats());
  _governor.Update(seconds, cpu);
}

bool WindowedGame::SaveScreenshot(const std::string& path) const { return _renderer->SaveScreenshot(path); }

int WindowedGame::Run() {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (true) {
    const auto start = Clock::now();
    const float dt = std::chrono::duration<float>(start - last).count();
    last = start;
    if (!Frame(dt)) break;
    Present();
    if (afterFrame) afterFrame();
    // Without vsync (or while hidden) hold the pace at about 60 frames a second.
    if (!_window->vsync() || _input.inBackground) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
  }
  return 0;
}

int RunWindowed(game::SessionOptions session, WindowOptions window, bool pressUnlock) {
  const bool shot = !window.screenshot.empty();
  AudioOptions audio;
  if (shot) {
    session.autopilot = true;  // someone has to play (a replay brings its own steering)
    window.vsync = false;
    audio.enabled = false;
    // No display to show it on: draw off screen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
  }
  // The tier asked for; screenshots hold the default one unless told otherwise, so the picture
  // does not depend on how fast the machine is.
  std::optional<engine::QualityTier> tier;
  if (!window.quality.empty()) {
    if (!engine::GraphicsQuality::Parse(window.quality, tier)) {
      engine::Log::Error("unknown quality '" + window.quality + "': use low, medium, high or auto");
      return 1;
    }
  } else if (shot) {
    tier = engine::GraphicsQuality::defaultTier();
  }
  engine::GraphicsQuality::SetTier(tier);
  // The match just played is kept for WATCH AGAIN (in memory; --record also writes it out).
  if (!session.replay) session.record = true;
  game::GameSession gameSession(std::move(session));
  const bool remember = window.remember && !shot;
  if (!shot) window.fitToDisplay = true;  // a screenshot's picture may be any size; a real window must fit
  if (remember) window.restore = LoadWindowGeometry(gameSession.engine().preferences());
  std::string error;
  std::unique_ptr<WindowedGame> game = WindowedGame::Create(gameSession.engine(), window, audio, &error);
  if (!game) {
    engine::Log::Error("cannot open the game window: " + error);
    return 1;
  }
  game->SetTap(gameSession.tap());
  const bool replaying = gameSession.player() != nullptr;
  const auto printStats = [&] {
    if (!window.stats) return;
    std::puts(game->stats().ToJson(engine::GraphicsQuality::Name(game->quality())).c_str());
    std::fflush(stdout);
  };
  // The event log must get out whole: a log that could not be written is the run's failure.
  auto eventsFailed = [&gameSession] {
    const std::string& why = gameSession.engine().events().writeError();
    if (!gameSession.engine().events().Flush() || !why.empty()) {
      engine::Log::Error("cannot write the event log (" + why + ")");
      return true;
    }
    return false;
  };
  if (eventsFailed()) return 1;
  gameSession.Boot();
  if (!shot) {
    WatchAgain watch(gameSession, *game);
    game->afterFrame = [&watch] { watch.Update(); };
    const int result = game->Run();
    game->afterFrame = nullptr;
    if (remember) StoreWindowGeometry(gameSession.engine().preferences(), game->window().Geometry());
    printStats();
    return eventsFailed() ? 1 : result;
  }

  const bool showMatch = window.frames > 240;
  int arenaFrames = 0;
  bool played = false;
  const int frames = std::max(1, window.frames);  // at least one frame, or there is nothing to save
  for (int i = 0; i < frames; ++i) {
    if (!game->Frame(1.0f / 60.0f)) break;
    engine::Scene* scene = gameSession.engine().activeScene();
    if (scene && scene->buildIndex() == 1) ++arenaFrames;
    if (pressUnlock && arenaFrames == 2) {
      // The menu is up: buy a card, as a player does: a press that asks, and one that answers.
      if (auto* ui = scene->FindObjectOfType<game::UIManager>(); ui && ui->openCharacterButton) {
        ui->openCharacterButton->Click();
        ui->openCharacterButton->Click();
      }
    }
    if (showMatch && !played && arenaFrames >= 2 && !replaying) {
      // Everything in the arena has had its first frame: press play as a player would.
      if (auto* flow = scene->FindObjectOfType<game::MenuFlow>()) flow->Play();
      played = true;
    }
    if (i + 1 < frames) game->Present();
  }
  printStats();
  if (!game->SaveScreenshot(window.screenshot)) {
    engine::Log::Error("cannot write the screenshot " + window.screenshot);
    return 1;
  }
  if (eventsFailed()) return 1;
  engine::Log::Notice("screenshot saved to " + window.screenshot);
  return 0;
}

}  // namespace app

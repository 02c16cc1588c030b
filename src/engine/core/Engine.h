#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Time.h"

namespace engine {

class EventLog;
class Preferences;
class Scene;

/// One entry of the build list: a scene's name and the function that builds its objects.
struct SceneDefinition {
  std::string name;
  std::function<void(Scene&)> build;
};

struct EngineSettings {
  std::uint64_t seed = 1;
  /// Preferences file; empty keeps preferences in memory only.
  std::filesystem::path preferencesPath;
};

/// The application: build list, loaded scene, clock, preferences and event log. Loading a
/// scene destroys everything of the previous one; only preferences survive.
class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  [[nodiscard]] Time& time() { return _time; }
  [[nodiscard]] Preferences& preferences() { return *_preferences; }
  [[nodiscard]] EventLog& events() { return *_events; }
  [[nodiscard]] std::uint64_t seed() const { return _settings.seed; }

  /// Appends a scene to the build list; its index is the number of scenes before it.
  int AddScene(SceneDefinition definition);
  [[nodiscard]] int sceneCount() const { return static_cast<int>(_buildList.size()); }
  /// Loads a scene by build index: at once outside a frame, at the end of the frame inside one.
  /// An index outside the build list logs an error and keeps the current scene.
  void LoadScene(int buildIndex);
  [[nodiscard]] Scene* activeScene() const { return _scene.get(); }
  /// How many scenes were loaded so far (each load gets its own random seed from it).
  [[nodiscard]] int loadCount() const { return _loadCount; }
  /// The next load counts as load `count` and takes that load's seed: a replay opens its match's
  /// scene as the run it was kept from did, whichever match of the run it was.
  void SetLoadCount(int count) { _loadCount = count < 0 ? 0 : count; }
  /// Heard as a scene is about to be built (the previous one already gone), with its build index
  /// and its load number: what a recorder keeps of the moment a match opened.
  std::function<void(int buildIndex, int loadNumber)> beforeSceneBuild;

  /// Runs one frame of `realDelta` seconds (clamped by the clock).
  void Frame(float realDelta);
  /// Raised as a frame begins, before its clocks advance: what was pressed since the last frame
  /// acts at the same moment as a press handled between frames. A scene asked for here loads
  /// before the frame runs, so the frame is the new scene's first.
  Event<> OnFrameBegins;
  /// Runs `frames` frames of exactly 1/60 s, the headless step.
  void StepFrames(int frames);

  /// The application went to the background (true) or came back (false): components hear it
  /// and preferences are flushed on the way out.
  void SetApplicationPaused(bool paused);
  /// Asks the loop to end; components hear OnApplicationQuit and preferences are flushed.
  void Quit();
  [[nodiscard]] bool quitRequested() const { return _quit; }

  int targetFrameRate = -1;

  /// The engine whose scene is current (managers look themselves up through it).
  static Engine* Current();
  /// Makes this the current engine now, before its next frame: a window that runs one engine,
  /// then another, hands the input of a frame to the right one.
  void MakeCurrent();

 private:
  void DoLoadScene(int buildIndex);

  EngineSettings _settings;
  Time _time;
  std::unique_ptr<Preferences> _preferences;
  // Held, not embedded, so that the many files that reach the engine do not all compile the
  // JSON library the event log is written with.
  std::unique_ptr<EventLog> _events;
  std::vector<SceneDefinition> _buildList;
  std::unique_ptr<Scene> _scene;
  std::optional<int> _pendingLoad;
  bool _inFrame = false;
  bool _quit = false;
  bool _paused = false;
  int _loadCount = 0;
  int _logListener = 0;
};

/// The scene currently loaded by the current engine, or nullptr.
Scene* ActiveScene();

}  // namespace engine

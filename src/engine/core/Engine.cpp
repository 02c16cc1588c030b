#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;

// One SplitMix64 step; the unsigned arithmetic wraps by design. For a fixed seed, different salts
// give different results, because the multipliers are odd and each xor-shift can be undone.
std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t salt) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (salt + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Engine::Engine(EngineSettings settings) : _settings(std::move(settings)), _events(std::make_unique<EventLog>()) {
  gCurrent = this;  // what the store says while it opens is this engine's
  _events->SetClock(&_time);
  // A line belongs to the engine whose frame or scene load is running: with two engines in one
  // process, each log keeps its own game's lines.
  _logListener = Log::AddListener([this](Log::Level level, std::string_view text) {
    if (gCurrent != this) return;
    _events->Emit("log", EventLog::Fields{{"level", Log::LevelName(level)}, {"text", text}});
  });
  // What the store says while it opens (a damaged file moved aside, a disk that is full) comes
  // before anyone could open the event log: keep it for the log that opens next.
  _events->HoldUntilOpen(true);
  _preferences = std::make_unique<Preferences>(_settings.preferencesPath);
  _events->HoldUntilOpen(false);
  gCurrent = this;
}

Engine::~Engine() {
  gCurrent = this;  // what its scene says on the way out is this engine's
  if (_scene) _scene->DestroyEverything();
  _scene.reset();
  _preferences->Save();
  _events->Flush();
  Log::RemoveListener(_logListener);
  if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

void Engine::MakeCurrent() { gCurrent = this; }

Scene* ActiveScene() { return gCurrent ? gCurrent->activeScene() : nullptr; }

int Engine::AddScene(SceneDefinition definition) {
  _buildList.push_back(std::move(definition));
  return sceneCount() - 1;
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded because it is not in the build list (" + std::to_string(sceneCount()) +
               " scenes)");
    return;
  }
  if (_inFrame) {
    // A later request in the same frame replaces this one: LoadScene(1) followed by LoadScene(2)
    // loads only scene 2.
    _pendingLoad = buildIndex;
  } else {
    DoLoadScene(buildIndex);
  }
}

void Engine::DoLoadScene(int buildIndex) {
  gCurrent = this;
  if (_scene) _scene->DestroyEverything();
  _scene.reset();
  _time.Reset();
  if (beforeSceneBuild) beforeSceneBuild(buildIndex, _loadCount);
  const std::uint64_t sceneSeed = MixSeed(_settings.seed, static_cast<std::uint64_t>(_loadCount));
  ++_loadCount;
  const SceneDefinition& def = _buildList[static_cast<std::size_t>(buildIndex)];
  _scene = std::make_unique<Scene>(*this, def.name, buildIndex, sceneSeed);
  _scene->BeginBatch();
  def.build(*_scene);
  _scene->EndBatch();
  _scene->NotifyBuilt();
  _events->Emit("scene_loaded",
               EventLog::Fields{{"index", buildIndex}, {"name", def.name}, {"seed", _settings.seed}});
}

void Engine::Frame(float realDelta) {
  gCurrent = this;
  if (OnFrameBegins.HasSubscribers()) {
    _inFrame = true;  // a scene asked for now waits until the callbacks are done
    OnFrameBegins.Invoke();
    _inFrame = false;
    if (_pendingLoad) {
      const int index = *_pendingLoad;
      _pendingLoad.reset();
      DoLoadScene(index);
    }
  }
  _time.BeginFrame(realDelta);
  _inFrame = true;
  if (_scene) _scene->Frame();
  _inFrame = false;
  if (_pendingLoad) {
    int index = *_pendingLoad;
    _pendingLoad.reset();
    DoLoadScene(index);
  }
}

void Engine::StepFrames(int frames) {
  // A Quit during a frame lets that frame finish, then ends the loop.
  for (int i = 0; i < frames && !_quit; ++i) Frame(1.0f / 60.0f);
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == _paused) return;
  _paused = paused;
  if (_scene) _scene->BroadcastApplicationPause(paused);
  if (paused) {
    _preferences->Save();
    _events->Flush();
  }
}

void Engine::Quit() {
  if (_quit) return;
  gCurrent = this;
  _quit = true;
  if (_scene) _scene->BroadcastApplicationQuit();
  _preferences->Save();
  _events->Flush();
}

}  // namespace engine

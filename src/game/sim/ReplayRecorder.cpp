#include "game/sim/ReplayRecorder.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/core/MatchOutcome.h"
#include "game/sim/ReplayCodec.h"

namespace game {

ReplayRecorder::ReplayRecorder(engine::Engine& engine, ReplaySetup setup) : _engine(engine), _setup(std::move(setup)) {
  _previousHook = std::move(engine.beforeSceneBuild);
  engine.beforeSceneBuild = [this](int buildIndex, int loadNumber) {
    if (_previousHook) _previousHook(buildIndex, loadNumber);
    _leaving = true;
    // The arena scene is build index 1; the loading screen is no match.
    if (buildIndex != 1) return;
    _opening = loadNumber;
    std::vector<ReplayProgressValue> progress;
    _engine.preferences().ForEach([&progress](const std::string& key, const std::variant<int, std::string>& value) {
      progress.push_back({key, value});
    });
    _openingProgress = std::move(progress);
  };
}

ReplayRecorder::~ReplayRecorder() { _engine.beforeSceneBuild = std::move(_previousHook); }

void ReplayRecorder::Open(int loadNumber) {
  Replay r;
  r.gameVersion = _setup.gameVersion;
  r.arenaHash = _setup.arenaHash;
  r.arenaName = _setup.arenaName;
  r.autopilot = _setup.autopilot;
  r.seed = _engine.seed();
  r.sceneLoad = static_cast<std::uint32_t>(loadNumber);
  if (_openingProgress) r.progress = std::move(*_openingProgress);
  _openingProgress.reset();
  _current = std::move(r);
  ++_matches;
}

void ReplayRecorder::Close() {
  if (!_current) return;
  _last = std::move(*_current);
  _current.reset();
  if (onKept) onKept(*_last, _matches);
}

void ReplayRecorder::Finish() { Close(); }

void ReplayRecorder::BeforeFrame(engine::Engine& engine, float& dt) {
  if (_leaving) {  // a scene opened between frames (the run's first)
    _leaving = false;
    Close();
    if (_opening) Open(*_opening);
    _opening.reset();
  }
  // The step as the clock will take it.
  float step = dt;
  if (!std::isfinite(step) || step < 0.0f) step = 0.0f;
  if (step > engine.time().maximumDeltaTime()) step = engine.time().maximumDeltaTime();
  _frame = ReplayFrame{};
  _frame.deltaTime = step;
  engine::Scene* scene = engine.activeScene();
  const CommandRecord* record = scene ? scene->FindSystem<CommandRecord>() : nullptr;
  _takesBefore = record ? record->takes() : 0;
}

void ReplayRecorder::AfterFrame(engine::Engine& engine) {
  std::int64_t takesBefore = _takesBefore;
  if (_leaving) {
    _leaving = false;
    // A scene asked for as the frame began (next match) loaded before the frame ran: the frame
    // is the new scene's first. One asked for inside the frame (the loading screen's end)
    // loaded after it: that frame was the old scene's last, and belongs to no match.
    const bool ranInTheNewScene = engine.time().frameCount() > 0;
    Close();
    if (_opening) Open(*_opening);
    _opening.reset();
    if (!ranInTheNewScene) return;
    takesBefore = 0;  // a fresh scene, a fresh record
  }
  if (!_current) return;
  engine::Scene* scene = engine.activeScene();
  const CommandRecord* record = scene ? scene->FindSystem<CommandRecord>() : nullptr;
  // A frame whose commands nobody took keeps none: playing it, nothing is pressed.
  if (record && record->takes() > takesBefore) _frame.commands = record->taken();
  // One frame past the limit is enough for writing to say the match was too long.
  if (_current->frames.size() <= ReplayCodec::kMaxFrames) _current->frames.push_back(_frame);
  if (!_current->outcome && scene) {
    // Asked only of a manager that is there: a recorder creates nothing in the scene.
    const GameManager* gm = GameManager::HasIn(*scene) ? &GameManager::In(*scene) : nullptr;
    if (gm && gm->outcome()) {
      const OutcomeRecord& o = *gm->outcome();
      _current->outcome = ReplayOutcome{o.won, OutcomeReasonName(o.reason), o.coinsDelta, o.coinsAfter};
    }
  }
}

}  // namespace game

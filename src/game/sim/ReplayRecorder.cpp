#include "game/sim/ReplayRecorder.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Joystick.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/core/MatchOutcome.h"
#include "game/sim/ReplayCodec.h"
#include "game/ui/UIManager.h"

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
  _gm = {};
  _ui = {};
  _looked = false;
  _started = false;
  _startedAtEnd = false;
}

void ReplayRecorder::Close() {
  if (!_current) return;
  _last = std::move(*_current);
  _current.reset();
  if (onKept) onKept(*_last, _matches);
}

void ReplayRecorder::Finish() { Close(); }

void ReplayRecorder::FindMatch(engine::Engine& engine) {
  if (_looked) return;
  engine::Scene* scene = engine.activeScene();
  if (!scene) return;
  _looked = true;
  // Looked up, never created: a recorder must not add anything to the scene.
  _gm = engine::Ref<GameManager>(scene->FindObjectOfType<GameManager>(true));
  _ui = engine::Ref<UIManager>(scene->FindObjectOfType<UIManager>(true));
}

void ReplayRecorder::BeforeFrame(engine::Engine& engine, float& dt) {
  if (_leaving) {  // a scene opened between frames (a press on the outcome screen)
    _leaving = false;
    Close();
    if (_opening) Open(*_opening);
    _opening.reset();
  }
  if (!_current) return;
  FindMatch(engine);
  // The step as the clock will take it.
  float step = dt;
  if (!std::isfinite(step) || step < 0.0f) step = 0.0f;
  if (step > engine.time().maximumDeltaTime()) step = engine.time().maximumDeltaTime();
  _frame = ReplayFrame{};
  _frame.deltaTime = step;
  const engine::Joystick* stick = _ui ? _ui->joystick.Get() : nullptr;
  if (stick) _frame.commands.stick = stick->Direction();
  // Pressed between frames (a tap), or at the end of the frame before (a key's press waits for
  // the frame's delayed calls): either way the match runs from this frame on as started.
  _frame.commands.play = (_gm && _gm->isGameStarted && !_started) || _startedAtEnd;
  _startedAtEnd = false;
  engine::Scene* scene = engine.activeScene();
  const CommandRecord* record = scene ? scene->FindSystem<CommandRecord>() : nullptr;
  _takesBefore = record ? record->takes() : 0;
}

void ReplayRecorder::AfterFrame(engine::Engine& engine) {
  if (_leaving) {  // the frame ended by opening another scene: it belongs to no match
    _leaving = false;
    Close();
    if (_opening) Open(*_opening);
    _opening.reset();
    return;
  }
  if (!_current) return;
  engine::Scene* scene = engine.activeScene();
  if (const CommandRecord* record = scene ? scene->FindSystem<CommandRecord>() : nullptr;
      record && record->takes() > _takesBefore) {
    _frame.commands = record->taken();
  }
  if (_gm) {
    _startedAtEnd = _gm->isGameStarted && !_started && !_frame.commands.play;
    _started = _gm->isGameStarted;
  }
  // One frame past the limit is enough for writing to say the match was too long.
  if (_current->frames.size() <= ReplayCodec::kMaxFrames) _current->frames.push_back(_frame);
  if (!_current->outcome && _ui && _ui->outcome()) {
    const OutcomeRecord& o = *_ui->outcome();
    _current->outcome = ReplayOutcome{o.won, OutcomeReasonName(o.reason), o.coinsDelta, o.coinsAfter};
  }
}

}  // namespace game

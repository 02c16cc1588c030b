#include "game/sim/ReplayPlayer.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Joystick.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"

namespace game {

ReplayPlayer::ReplayPlayer(Replay replay) : _replay(std::move(replay)) {}

void ReplayPlayer::Open(engine::Engine& engine) {
  engine::Preferences& prefs = engine.preferences();
  prefs.DeleteAll();
  for (const ReplayProgressValue& p : _replay.progress) {
    if (const int* i = std::get_if<int>(&p.value)) {
      prefs.SetInt(p.key, *i);
    } else {
      prefs.SetString(p.key, std::get<std::string>(p.value));
    }
  }
  engine.SetLoadCount(static_cast<int>(_replay.sceneLoad));
  engine.LoadScene(1);
  _loadCount = engine.loadCount();
  if (engine::Scene* scene = engine.activeScene()) scene->GetSystem<CommandRecord>().SetSource(CommandSource::Replay);
}

void ReplayPlayer::BeforeFrame(engine::Engine& engine, float& dt) {
  engine::Scene* scene = engine.activeScene();
  if (!scene) return;
  CommandRecord& record = scene->GetSystem<CommandRecord>();
  record.SetSource(CommandSource::Replay);
  if (record.takes() > 0) _takenByRules = true;
  if (finished()) {
    // Played out: the match stands as it ended, steered by nobody.
    record.next() = PlayerCommands{};
    return;
  }
  const ReplayFrame& frame = _replay.frames[_played];
  dt = frame.deltaTime;
  record.next() = frame.commands;
  if (_takenByRules) return;
  UIManager* ui = scene->FindObjectOfType<UIManager>(true);
  if (engine::Joystick* stick = ui ? ui->joystick.Get() : nullptr) stick->Restore(frame.commands.stick);
  if (frame.commands.play) {
    if (auto* flow = scene->FindObjectOfType<MenuFlow>()) {
      flow->Play();
    } else if (auto* gm = scene->FindObjectOfType<GameManager>(true); gm && !gm->isGameStarted) {
      gm->StartGame();
    }
  }
}

void ReplayPlayer::AfterFrame(engine::Engine& engine) {
  if (finished()) return;
  ++_played;
  if (engine.loadCount() != _loadCount) {
    _problem = fmt::format("the match's scene closed after {} of its {} frames", _played, _replay.frames.size());
  }
}

}  // namespace game

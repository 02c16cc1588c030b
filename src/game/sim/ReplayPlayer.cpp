#include "game/sim/ReplayPlayer.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "game/core/CommandRecord.h"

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
  // The autopilot keeps the record (it thinks along, its writes overwritten before each frame);
  // otherwise the replay holds it, and no screen's press reaches the match.
  if (engine::Scene* scene = engine.activeScene(); scene && !_replay.autopilot) {
    scene->GetSystem<CommandRecord>().SetSource(CommandSource::Replay);
  }
}

void ReplayPlayer::BeforeFrame(engine::Engine& engine, float& dt) {
  engine::Scene* scene = engine.activeScene();
  if (!scene) return;
  CommandRecord& record = scene->GetSystem<CommandRecord>();
  if (finished()) {
    // Played out: the match stands as it ended, steered by nobody.
    record.SetSource(CommandSource::Replay);
    record.next() = PlayerCommands{};
    return;
  }
  const ReplayFrame& frame = _replay.frames[_played];
  dt = frame.deltaTime;
  // The whole record, as the rules took it in this frame, taken as the frame begins.
  record.next() = frame.commands;
}

void ReplayPlayer::AfterFrame(engine::Engine& engine) {
  if (finished()) return;
  ++_played;
  if (engine.loadCount() != _loadCount) {
    _problem = fmt::format("the match's scene closed after {} of its {} frames", _played, _replay.frames.size());
  }
}

}  // namespace game

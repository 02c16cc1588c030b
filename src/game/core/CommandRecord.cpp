#include "game/core/CommandRecord.h"

namespace game {

CommandRecord::CommandRecord(engine::Scene& scene) : engine::SceneSystem(scene) {}

void CommandRecord::SetSource(CommandSource s) {
  if (s == _source) return;
  _source = s;
  _next = PlayerCommands{};  // the old source's stick must not keep steering
}

const PlayerCommands& CommandRecord::Take() {
  _taken = _next;
  // A held stick stays held until its source moves it; a press acts in one frame only.
  const glm::vec2 stick = _next.stick;
  _next = PlayerCommands{};
  _next.stick = stick;
  ++_takes;
  OnTaken.Invoke(_taken);
  return _taken;
}

const char* CommandSourceName(CommandSource s) {
  switch (s) {
    case CommandSource::Player: return "player";
    case CommandSource::Autopilot: return "autopilot";
    case CommandSource::Replay: return "replay";
  }
  return "player";
}

}  // namespace game

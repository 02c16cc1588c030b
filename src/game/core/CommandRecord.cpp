#include "game/core/CommandRecord.h"

#include <cmath>

namespace game {

CommandRecord::CommandRecord(engine::Scene& scene) : engine::SceneSystem(scene) {}

void CommandRecord::SetSource(CommandSource s) {
  if (s == _source) return;
  _source = s;
  _next = PlayerCommands{};  // the old source's stick must not keep steering
}

const PlayerCommands& CommandRecord::Take() {
  // A stick that is no number (a broken source, a damaged replay) reads as centred; a finite
  // one is taken exactly as written.
  if (!std::isfinite(_next.stick.x) || !std::isfinite(_next.stick.y)) _next.stick = glm::vec2(0.0f);
  _taken = _next;
  // A held stick stays held until its source moves it; a press acts in one frame only.
  const glm::vec2 stick = _next.stick;
  _next = PlayerCommands{};
  _next.stick = stick;
  ++_takes;
  OnTaken.Invoke(_taken);
  return _taken;
}

glm::vec2 StickWithinReach(glm::vec2 stick) {
  if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) return glm::vec2(0.0f);
  const float len = glm::length(stick);
  return len > 1.0f ? stick / len : stick;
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

#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/SceneSystem.h"
#include "game/core/PlayerCommands.h"

namespace game {

/// Who fills the scene's command record. Exactly one at a time: the player's input mapping
/// (window, page, screens), the headless autopilot, or a replay. The autopilot only steers: it
/// never presses a button, so while it steers the presses on the screens still count (someone
/// has to press play). A replay fills everything: nothing the player does reaches the match.
enum class CommandSource { Player, Autopilot, Replay };

/// The one record of what the player does this frame. The frame's one source writes into
/// `next()` before or while the frame begins; the match's rules take it once per frame
/// (`Take`), at the point where the hero's stick has always been applied, and act on it.
/// Taking keeps the stick (a held stick stays held) and clears the one-shot commands, so a
/// press acts once. A scene system: a fresh record for every scene, starting from the Player.
class CommandRecord : public engine::SceneSystem {
 public:
  explicit CommandRecord(engine::Scene& scene);

  /// Where the frame's source writes. Anyone may write here; `nextFrom` refuses the others.
  PlayerCommands& next() { return _next; }
  /// The record to write into when `from` is the source; null when another source fills it
  /// (a stick moved while the autopilot or a replay plays changes nothing).
  PlayerCommands* nextFrom(CommandSource from) { return from == _source ? &_next : nullptr; }
  /// Where a press on a screen goes (play, give up, a card, the name, next match): the record,
  /// unless a replay fills it.
  PlayerCommands* presses() { return _source == CommandSource::Replay ? nullptr : &_next; }
  /// What the rules took this frame (the last take).
  [[nodiscard]] const PlayerCommands& taken() const { return _taken; }
  /// How many frames' commands have been taken in this scene.
  [[nodiscard]] std::int64_t takes() const { return _takes; }

  /// Raised right after the rules take a frame's commands, with what they took.
  engine::Event<const PlayerCommands&> OnTaken;

  /// Hands the record to another source; what the old one had written is dropped.
  void SetSource(CommandSource s);
  [[nodiscard]] CommandSource source() const { return _source; }

  /// The rules' side: moves `next` into `taken` (a stick that is no number as centred), clears
  /// the one-shot commands of `next`, raises OnTaken and returns what was taken. Called once
  /// per frame by the rules.
  const PlayerCommands& Take();

 private:
  PlayerCommands _next;
  PlayerCommands _taken;
  CommandSource _source = CommandSource::Player;
  std::int64_t _takes = 0;
};

/// A stick as a joystick reports it: inside the unit circle (a longer one scaled back onto it),
/// zero when not a number.
glm::vec2 StickWithinReach(glm::vec2 stick);

/// The name a source goes by in logs and tests ("player", "autopilot", "replay").
const char* CommandSourceName(CommandSource s);

}  // namespace game

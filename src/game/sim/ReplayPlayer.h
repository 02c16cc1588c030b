#pragma once

#include <cstddef>
#include <string>

#include "game/sim/FrameTap.h"
#include "game/sim/Replay.h"

namespace engine {
class Engine;
}

namespace game {

/// Plays a Replay: opens its match as it was opened (stored progress, load number, arena) and
/// hands every frame its kept step and, into the scene's CommandRecord before the frame, its
/// kept commands, which the rules take as the frame begins. The record is the replay's, so no
/// screen's press reaches the match; a match the autopilot played keeps the autopilot's source,
/// since the autopilot must think along (its choices draw on the scene's random), and what it
/// writes is overwritten before every frame. It plays in memory only: the engine it opens on must
/// keep its progress in memory (GameSession does so for a replay), so the player's stored
/// progress is never touched.
class ReplayPlayer : public FrameTap {
 public:
  explicit ReplayPlayer(Replay replay);

  /// Sets the engine's progress to the kept values and opens the arena (build index 1) as the
  /// replay's load of its run. Call outside a frame.
  void Open(engine::Engine& engine);
  void BeforeFrame(engine::Engine& engine, float& dt) override;
  void AfterFrame(engine::Engine& engine) override;
  [[nodiscard]] bool steers() const override { return true; }

  /// Every kept frame played, or the match's scene went away before that (problem() says so).
  [[nodiscard]] bool finished() const { return _played >= _replay.frames.size() || !_problem.empty(); }
  [[nodiscard]] std::size_t framesPlayed() const { return _played; }
  [[nodiscard]] const Replay& replay() const { return _replay; }
  /// Why the replay stopped before its end; empty while it plays as it should.
  [[nodiscard]] const std::string& problem() const { return _problem; }

 private:
  Replay _replay;
  std::size_t _played = 0;
  int _loadCount = -1;
  std::string _problem;
};

}  // namespace game

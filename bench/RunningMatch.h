#pragma once

// A headless game kept in a running match for benchmarks: the autopilot plays the hero, and a
// match that ends is followed by the next one from its outcome panel.

#include <cstdint>
#include <memory>

#include "game/arena/ArenaData.h"
#include "game/sim/GameSession.h"

namespace bench {

class RunningMatch {
 public:
  /// Boots the game on `arena` (no loading time, no log output) and starts the first match.
  explicit RunningMatch(game::ArenaData arena, std::uint64_t seed = 1);
  ~RunningMatch();

  [[nodiscard]] game::GameSession& session() { return *_session; }
  [[nodiscard]] engine::Engine& engine() { return _session->engine(); }
  [[nodiscard]] engine::Scene& scene() { return *engine().activeScene(); }

  /// One frame of 1/60 s.
  void Frame() { engine().StepFrames(1); }
  /// True once the current match has an outcome.
  [[nodiscard]] bool ended() const;
  /// Opens the next match from the outcome panel and presses play.
  void Next();
  /// Game seconds since the current match's scene loaded.
  [[nodiscard]] double matchSeconds();
  [[nodiscard]] int matches() const { return _matches; }

 private:
  void Start();

  std::unique_ptr<game::GameSession> _session;
  int _matches = 0;
};

}  // namespace bench

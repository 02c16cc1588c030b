#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace game {

/// Checks the invariants a long run of matches must keep, after every frame and every match:
/// positions and velocities finite, a character registered exactly while alive, one outcome per
/// match paid once, the match counter advanced once, no hit on a dead or broken target and no
/// hit outside a running match. It reads the engine's captured event log incrementally.
class SoakChecker {
 public:
  /// Called after every frame of a match.
  void AfterFrame(engine::Engine& engine);
  /// Called once a match has its outcome (and the last frames ran): match-level checks.
  void AfterMatch(engine::Engine& engine, int coinsBefore, int levelCounterBefore);
  /// Forget the per-match state (a new arena scene opened).
  void BeginMatch(engine::Engine& engine);

  [[nodiscard]] const std::vector<std::string>& violations() const { return _violations; }
  [[nodiscard]] std::int64_t framesChecked() const { return _frames; }

 private:
  void ReadEvents(engine::Engine& engine);
  void Violation(std::string text);

  std::size_t _eventCursor = 0;
  std::set<int> _dead;
  std::set<int> _broken;
  bool _inMatch = false;
  int _outcomes = 0;
  int _outcomeCoins = 0;
  std::int64_t _frames = 0;
  std::vector<std::string> _violations;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/core/PlayerCommands.h"

namespace game {

/// One frame of a kept match: the step the clock was handed (exact bits) and what the player
/// did in it.
struct ReplayFrame {
  float deltaTime = 1.0f / 60.0f;
  PlayerCommands commands;
  bool operator==(const ReplayFrame&) const = default;
};

/// One stored progress value at the moment the match's scene opened.
struct ReplayProgressValue {
  std::string key;
  std::variant<int, std::string> value;
  bool operator==(const ReplayProgressValue&) const = default;
};

/// How the recorded match ended, so a replay that plays out otherwise says so.
struct ReplayOutcome {
  bool won = false;
  std::string reason;  ///< As in the `outcome` line: hero_died, last_standing, timer, gave_up.
  int coinsDelta = 0;
  int coinsAfter = 0;
  bool operator==(const ReplayOutcome&) const = default;
};

/// A match kept as data: everything its scene was opened from and every frame it ran, from the
/// arena's load to the last frame before the player left it. Played back on the same build of
/// the same arena it reaches the same outcome with the same event log. Written and read by
/// ReplayCodec (docs/replay-format.md).
struct Replay {
  std::string gameVersion;
  std::uint64_t arenaHash = 0;  ///< ReplayCodec::ArenaHash of the arena file's bytes.
  std::string arenaName;
  std::uint64_t seed = 0;       ///< The engine's seed; the scene's own seed comes from it and sceneLoad.
  std::uint32_t sceneLoad = 1;  ///< Which load of its run opened the match's scene (the first arena is 1).
  /// The hero carried the autopilot: its choices draw on the scene's random, so a replay of its
  /// match builds it too (it thinks along; what it steers is overwritten by the kept stick).
  bool autopilot = false;
  std::vector<ReplayProgressValue> progress;
  std::optional<ReplayOutcome> outcome;
  std::vector<ReplayFrame> frames;
  bool operator==(const Replay&) const = default;
};

}  // namespace game

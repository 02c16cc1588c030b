#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "game/arena/ArenaData.h"
#include "game/core/MatchOutcome.h"
#include "game/sim/FrameTap.h"
#include "game/sim/Replay.h"
#include "game/sim/ReplayCodec.h"

namespace game {

struct PlayerCommands;

/// How one run of the game is set up: which arena, where progress lives, the seed.
struct SessionOptions {
  std::uint64_t seed = 1;
  std::filesystem::path preferencesPath;  ///< Empty: in memory only.
  std::filesystem::path eventsPath;       ///< Empty: no event log file.
  ArenaData arena;
  int loadingTime = 2;        ///< Seconds the loading bar takes.
  bool autopilot = false;     ///< The hero is steered by the autopilot (headless runs).
  bool captureEvents = false; ///< Keep the event log in memory (tests).
  std::uint64_t arenaHash = 0;  ///< ReplayCodec::ArenaHash of the arena file's bytes, kept in replays.
  bool record = false;          ///< Keep each match as a replay (recorder()).
  /// Heard as each recorded match closes, with its number in the run (1 for the first).
  std::function<void(const Replay& replay, int match)> onReplayKept;
  /// Play this replay instead of the game: Boot opens its match with its seed, its progress and
  /// its steering; progress stays in memory (preferencesPath is not opened).
  std::optional<Replay> replay;
};

/// Summary of one finished match.
struct MatchSummary {
  int match = 0;
  bool won = false;
  std::string reason;
  int coinsDelta = 0;
  int coinsAfter = 0;
  double gameSeconds = 0.0;
  int heroKills = 0;
  std::int64_t frames = 0;
};

/// The game wired onto an engine: the build list (loading scene, arena), and headless play of
/// whole matches the way a player would play them (start from the menu, next match from the
/// outcome panel).
class ReplayPlayer;
class ReplayRecorder;

class GameSession {
 public:
  explicit GameSession(SessionOptions options);
  ~GameSession();

  [[nodiscard]] engine::Engine& engine() { return *_engine; }
  [[nodiscard]] const SessionOptions& options() const { return _options; }

  /// Loads the loading scene (build index 0), or for a replay its match.
  void Boot();
  /// One engine frame of `dt` seconds, through the recorder or the replay when there is one
  /// (what every frame of the session and of the window goes through).
  void Step(float dt = 1.0f / 60.0f);
  /// The replay given in the options played to its end; its summary, or none (with `problem`
  /// filled) when it never reached an outcome or its scene closed early.
  std::optional<MatchSummary> PlayReplay(std::string* problem = nullptr);
  /// Steps frames until the arena scene is loaded (at most `maxFrames`); false if it never came.
  bool RunUntilArena(int maxFrames = 60 * 30);
  /// Presses play, then steps until the match has an outcome (at most `maxGameSeconds`).
  std::optional<MatchSummary> PlayMatch(double maxGameSeconds = 900.0);
  /// From an outcome: presses "next match" and waits for the fresh arena.
  bool NextMatch();
  /// The last match kept (with `record`), as the bytes of a replay file: the match on the outcome
  /// screen now, else the last one closed; empty when none was kept or it cannot be written (a
  /// match past the frame limit). What the page saves, shares or plays again.
  [[nodiscard]] std::string LastReplayBytes() const;
  /// Replay bytes read for this session's arena and build: the replay, or the one line why not.
  [[nodiscard]] ReplayReadResult ReadReplay(std::string_view bytes) const;
  /// A session that plays `bytes` on `base`'s arena (its other options kept: events, loading
  /// time), booted, progress in memory; null with `error` filled when the bytes are refused.
  static std::unique_ptr<GameSession> ForReplay(std::string_view bytes, SessionOptions base, std::string* error = nullptr);

  /// What listens to or plays the frames: the recorder, the replay, or null.
  [[nodiscard]] FrameTap* tap();
  [[nodiscard]] ReplayRecorder* recorder() { return _recorder.get(); }
  [[nodiscard]] ReplayPlayer* player() { return _player.get(); }
  /// Called after every frame of PlayMatch (soak checks hang here).
  std::function<void(engine::Engine&)> afterFrame;

  /// Builds the arena scene's objects from `arena` (also used by tests and benchmarks).
  static void BuildArena(engine::Scene& scene, const ArenaData& arena, bool autopilot);
  static void BuildLoading(engine::Scene& scene, int loadingTime);

 private:
  SessionOptions _options;
  /// The record the session presses play and next match in: the autopilot's when it plays.
  [[nodiscard]] PlayerCommands* Commands() const;

  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<ReplayRecorder> _recorder;
  std::unique_ptr<ReplayPlayer> _player;
  int _matches = 0;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/sim/FrameTap.h"
#include "game/sim/Replay.h"

namespace game {

/// What every replay of a run shares: the build, the arena, who steers.
struct ReplaySetup {
  std::string gameVersion;
  std::uint64_t arenaHash = 0;
  std::string arenaName;
  bool autopilot = false;
};

/// Keeps each match of a run as a Replay: from its arena scene's load (the stored progress as
/// it stood just before the scene was built, the load number, the seed) through every frame the
/// scene ran, to the last before the player left it (the press of "next match" is taken as the
/// next frame begins, and that frame is already the next match's first). It only reads: no
/// random draw, no write to the scene, so a recorded match plays exactly as an unrecorded one.
///
/// A frame's commands are what the rules took from the scene's CommandRecord in it; a frame in
/// which nothing was taken keeps none.
class ReplayRecorder : public FrameTap {
 public:
  ReplayRecorder(engine::Engine& engine, ReplaySetup setup);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void BeforeFrame(engine::Engine& engine, float& dt) override;
  void AfterFrame(engine::Engine& engine) override;
  /// Closes the match being kept (the run ends with it).
  void Finish();

  /// Heard as each match closes, with its number in the run (1 for the first arena opened).
  std::function<void(const Replay& replay, int match)> onKept;
  /// The last match closed, if any.
  [[nodiscard]] const std::optional<Replay>& last() const { return _last; }
  /// The match being kept now (frames so far), if its scene is open.
  [[nodiscard]] const std::optional<Replay>& current() const { return _current; }

 private:
  void Open(int loadNumber);
  void Close();

  engine::Engine& _engine;
  ReplaySetup _setup;
  std::function<void(int, int)> _previousHook;
  std::optional<Replay> _current;
  std::optional<Replay> _last;
  std::optional<std::vector<ReplayProgressValue>> _openingProgress;  // taken as a scene is built
  std::optional<int> _opening;  // load number of an arena scene built since the last frame began
  bool _leaving = false;        // a scene was built since the frame began
  int _matches = 0;
  std::int64_t _takesBefore = 0;  // the record's takes as the frame began
  ReplayFrame _frame;  // the frame running now
};

}  // namespace game

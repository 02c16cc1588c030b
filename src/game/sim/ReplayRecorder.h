#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "game/sim/FrameTap.h"
#include "game/sim/Replay.h"

namespace game {

class GameManager;
class UIManager;

/// What every replay of a run shares: the build, the arena, who steers.
struct ReplaySetup {
  std::string gameVersion;
  std::uint64_t arenaHash = 0;
  std::string arenaName;
  bool autopilot = false;
};

/// Keeps each match of a run as a Replay: from its arena scene's load (the stored progress as
/// it stood just before the scene was built, the load number, the seed) through every frame the
/// scene ran, up to the frame at whose end the player left it (that one belongs to no match:
/// it is where the next one opens). It only reads: no random draw, no write to the scene, so a
/// recorded match plays exactly as an unrecorded one.
///
/// A frame's commands are what the rules took from the scene's CommandRecord in it. Where
/// nothing was taken the commands are read off the match as the frame begins: the stick as the
/// joystick holds it and a play press as the match having started since the frame before (one
/// that started inside a frame, as a key's press does at the frame's end, counts for the next).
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
  void FindMatch(engine::Engine& engine);

  engine::Engine& _engine;
  ReplaySetup _setup;
  std::function<void(int, int)> _previousHook;
  std::optional<Replay> _current;
  std::optional<Replay> _last;
  std::optional<std::vector<ReplayProgressValue>> _openingProgress;  // taken as a scene is built
  std::optional<int> _opening;  // load number of an arena scene built since the last frame began
  bool _leaving = false;        // a scene was built since the frame began
  int _matches = 0;
  // The match of the scene being kept.
  engine::Ref<GameManager> _gm;
  engine::Ref<UIManager> _ui;
  bool _looked = false;
  bool _started = false;
  bool _startedAtEnd = false;  // the match started inside the last frame, after its commands were read
  std::int64_t _takesBefore = 0;
  ReplayFrame _frame;  // the frame running now
};

}  // namespace game

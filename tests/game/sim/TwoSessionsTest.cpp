// Two games in one process: each scene finds its own managers, so two sessions stepped in
// turn, frame by frame, write the very event logs each writes alone.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/core/Scene.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

/// One headless match played a frame at a time, the way GameSession::PlayMatch plays it
/// (up to the arena, one frame, play, frames until the outcome, two more), so that another
/// session can take a frame in between.
class SteppedMatch {
 public:
  explicit SteppedMatch(std::uint64_t seed) {
    SessionOptions o;
    o.seed = seed;
    o.arena = test::ShippedArena();
    o.loadingTime = 1;
    o.autopilot = true;
    o.captureEvents = true;
    _session = std::make_unique<GameSession>(std::move(o));
    _session->Boot();
  }

  [[nodiscard]] bool done() const { return _phase == Phase::Done; }
  [[nodiscard]] const std::vector<std::string>& lines() { return _session->engine().events().lines(); }

  /// Takes one frame (or, between frames, the press PlayMatch makes).
  void Step() {
    engine::Engine& e = _session->engine();
    switch (_phase) {
      case Phase::Loading:
        if (e.activeScene()->buildIndex() == 1) {
          _phase = Phase::FirstFrame;
          Step();
          return;
        }
        e.StepFrames(1);
        return;
      case Phase::FirstFrame:
        e.StepFrames(1);
        e.activeScene()->GetSystem<CommandRecord>().next().play = true;
        _match = engine::Ref<GameManager>(&GameManager::In(*e.activeScene()));
        _phase = Phase::Playing;
        return;
      case Phase::Playing:
        e.StepFrames(1);
        if (!_match || _match->outcome() || e.time().time() >= 900.0) _phase = Phase::Ending;
        return;
      case Phase::Ending:
        e.StepFrames(1);
        if (++_endFrames == 2) _phase = Phase::Done;
        return;
      case Phase::Done: return;
    }
  }

 private:
  enum class Phase { Loading, FirstFrame, Playing, Ending, Done };
  std::unique_ptr<GameSession> _session;
  engine::Ref<GameManager> _match;
  Phase _phase = Phase::Loading;
  int _endFrames = 0;
};

TEST(TwoSessions, SteppedInTurnTheyWriteTheLogsEachWritesAlone) {
  engine::Log::SetConsoleEnabled(false);
  for (const auto& [a, b] : {std::pair<std::uint64_t, std::uint64_t>{3, 4}, {11, 11}}) {
    SCOPED_TRACE(testing::Message() << "seeds " << a << " and " << b);
    const std::vector<std::string> aloneA = test::PlaySeededMatch(a).lines;
    const std::vector<std::string> aloneB = test::PlaySeededMatch(b).lines;
    ASSERT_FALSE(aloneA.empty());
    SteppedMatch first(a), second(b);
    for (int guard = 0; guard < 200000 && !(first.done() && second.done()); ++guard) {
      first.Step();
      second.Step();
    }
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.lines(), aloneA);
    EXPECT_EQ(second.lines(), aloneB);
  }
}

}  // namespace
}  // namespace game

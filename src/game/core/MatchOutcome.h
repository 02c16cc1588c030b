#pragma once

namespace game {

/// Why a match ended, for the event log.
enum class OutcomeReason { HeroDied, LastStanding, Timer, GaveUp };
const char* OutcomeReasonName(OutcomeReason reason);

/// The first outcome of a match, as it was paid.
struct OutcomeRecord {
  bool won = false;
  OutcomeReason reason = OutcomeReason::Timer;
  int coinsDelta = 0;
  int coinsAfter = 0;
  double gameTime = 0.0;
};

}  // namespace game

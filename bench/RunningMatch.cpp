#include "RunningMatch.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/core/CommandRecord.h"

namespace bench {

RunningMatch::RunningMatch(game::ArenaData arena, std::uint64_t seed) {
  engine::Log::SetConsoleEnabled(false);
  game::SessionOptions options;
  options.seed = seed;
  options.arena = std::move(arena);
  options.loadingTime = 0;
  options.autopilot = true;
  _session = std::make_unique<game::GameSession>(std::move(options));
  _session->Boot();
  if (!_session->RunUntilArena()) throw std::runtime_error("the arena never opened");
  Start();
}

RunningMatch::~RunningMatch() = default;

void RunningMatch::Start() {
  // The first frame hands out names and spawn points; then the player presses play.
  engine().StepFrames(1);
  // The press acts as the next frame begins, as a player's does.
  scene().GetSystem<game::CommandRecord>().next().play = true;
  ++_matches;
}

bool RunningMatch::ended() const {
  engine::Scene* s = _session->engine().activeScene();
  return s && game::GameManager::HasIn(*s) && game::GameManager::In(*s).outcome().has_value();
}

void RunningMatch::Next() {
  if (!_session->NextMatch()) throw std::runtime_error("the next match never opened");
  Start();
}

double RunningMatch::matchSeconds() { return engine().time().time(); }

}  // namespace bench

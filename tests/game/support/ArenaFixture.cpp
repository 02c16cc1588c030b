/*
 * Boots a seeded session up to the arena and gives tests handles on it: find characters, place
 * them, start the match, step until something holds, read the event log. The constructor has to
 * reach the arena first, since the other methods look things up in the active game.
 */
#include "game/support/ArenaFixture.h"

#include "engine/core/EventLog.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/core/GameManager.h"
#include "game/ui/MenuFlow.h"

namespace game::test {
namespace {
SessionOptions Options(ArenaData arena, std::uint64_t seed, bool autopilot) {
  SessionOptions o;
  o.seed = seed;
  o.arena = std::move(arena);
  o.loadingTime = 0;
  o.autopilot = autopilot;
  o.captureEvents = true;
  return o;
}
}  // namespace

ArenaFixture::ArenaFixture(ArenaData arena, std::uint64_t seed, bool autopilot)
    : _session(Options(std::move(arena), seed, autopilot)) {
  engine::Log::SetConsoleEnabled(false);
  _session.Boot();
  EXPECT_TRUE(_session.RunUntilArena(10));
  engine().StepFrames(1);  // first frames: names, spawn points, swords
}

Character& ArenaFixture::hero() { return *GameManager::Instance().player; }

std::vector<Character*> ArenaFixture::rivals() {
  std::vector<Character*> out;
  for (Character* c : scene().FindObjectsOfType<Character>(true)) {
    if (!c->isPlayer) out.push_back(c);
  }
  return out;
}

void ArenaFixture::StartMatch() {
  if (auto* flow = scene().FindObjectOfType<MenuFlow>()) {
    flow->Play();
  } else {
    GameManager::Instance().StartGame();
  }
}

// Warps an enabled agent too, so that it and the transform agree on the position.
void ArenaFixture::Place(Character& c, glm::vec3 position) {
  c.transform().SetPosition(position);
  if (auto* agent = c.agent(); agent && agent->enabled()) agent->Warp(position);
}

// Counts 60 frames to a second, rounded down: 0.5 gives 30 and 0.01 gives none. The predicate is
// asked before each frame and once after the last, so even a limit of 0 asks once.
bool ArenaFixture::RunUntil(const std::function<bool()>& predicate, double maxSeconds) {
  const int frames = static_cast<int>(maxSeconds * 60.0);
  for (int i = 0; i < frames; ++i) {
    if (predicate()) return true;
    engine().StepFrames(1);
  }
  return predicate();
}

std::vector<std::string> ArenaFixture::Events(std::string_view ev) const {
  std::vector<std::string> out;
  // Matches only lines that open with the "ev" key; the closing quote keeps "coin" from matching
  // "coins".
  const std::string needle = "{\"ev\":\"" + std::string(ev) + "\"";
  for (const std::string& line : const_cast<GameSession&>(_session).engine().events().lines()) {
    if (line.rfind(needle, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace game::test

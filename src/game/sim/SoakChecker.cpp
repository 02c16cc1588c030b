/*
 * Gathers breaches of match rules as text, from two sources: JSON lines in the engine's event log,
 * and the live scene. BeginMatch has to run before the match logs anything, since it moves the
 * cursor to the log's end. AfterFrame then reads the new lines and inspects characters and bodies,
 * and AfterMatch reads what is left and compares totals. The frame count and the violations carry
 * over from match to match.
 */
#include "game/sim/SoakChecker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"

namespace game {
namespace {
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void SoakChecker::Violation(std::string text) {
  // Texts past the 200th are dropped, so a fault repeating each frame cannot grow the list without
  // end.
  if (_violations.size() < 200) _violations.push_back(std::move(text));
}

void SoakChecker::BeginMatch(engine::Engine& engine) {
  _eventCursor = engine.events().lines().size();
  _dead.clear();
  _broken.clear();
  _inMatch = false;
  _outcomes = 0;
  _outcomeCoins = 0;
}

void SoakChecker::ReadEvents(engine::Engine& engine) {
  const auto& lines = engine.events().lines();
  for (; _eventCursor < lines.size(); ++_eventCursor) {
    const std::string& line = lines[_eventCursor];
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    // With exceptions turned off, a malformed line comes back as a discarded value; it is reported
    // and reading goes on.
    if (e.is_discarded()) {
      Violation("unreadable event line: " + line.substr(0, 120));
      continue;
    }
    const std::string ev = e.value("ev", "");
    if (ev == "match_started") {
      _inMatch = true;
    } else if (ev == "outcome") {
      ++_outcomes;
      _outcomeCoins += e.value("coins_delta", 0);
      _inMatch = false;
    } else if (ev == "death") {
      _dead.insert(e["who"].value("id", 0));
    } else if (ev == "prop_broken") {
      _broken.insert(e["who"].value("id", 0));
    } else if (ev == "prop_respawned") {
      _broken.erase(e["who"].value("id", 0));
    } else if (ev == "mob_died") {
      // Mobs share the dead set with fighters, so one lookup covers both kinds of victim.
      _dead.insert(e["who"].value("id", 0));
    } else if (ev == "mob_respawned") {
      _dead.erase(e["who"].value("id", 0));
    } else if (ev == "hit") {
      const int victim = e["victim"].value("id", 0);
      // Lines are judged in log order: a hit logged after the outcome line counts as outside the
      // match, even within the same frame.
      if (!_inMatch) Violation(fmt::format("frame {}: hit outside a running match", e.value("frame", 0)));
      if (_dead.count(victim)) Violation(fmt::format("frame {}: hit on dead target {}", e.value("frame", 0), victim));
      if (_broken.count(victim)) Violation(fmt::format("frame {}: hit on broken prop {}", e.value("frame", 0), victim));
    }
  }
}

void SoakChecker::AfterFrame(engine::Engine& engine) {
  ++_frames;
  ReadEvents(engine);
  engine::Scene* scene = engine.activeScene();
  // Without a scene or manager, only the event checks apply to this frame.
  if (!scene || !GameManager::HasInstance()) return;
  GameManager& gm = GameManager::Instance();
  for (Character* c : scene->FindObjectsOfType<Character>(true)) {
    const bool registered = std::any_of(gm.characters.begin(), gm.characters.end(),
                                        [c](const engine::Ref<Character>& r) { return r.Get() == c; });
    // The two flags must differ, so equality catches both faults: dead but still registered, and
    // alive but missing from the list.
    if (registered == c->IsDead())
      Violation(fmt::format("frame {}: {} {} while {}", engine.time().frameCount(), c->characterName,
                            registered ? "registered" : "not registered", c->IsDead() ? "dead" : "alive"));
    if (!Finite(c->transform().position()))
      Violation(fmt::format("frame {}: {} has a non-finite position", engine.time().frameCount(), c->characterName));
  }
  for (engine::Rigidbody* body : scene->FindObjectsOfType<engine::Rigidbody>()) {
    if (!Finite(body->velocity()) || !Finite(body->transform().position()))
      Violation(fmt::format("frame {}: body {} is not finite", engine.time().frameCount(), body->gameObject().name()));
  }
}

void SoakChecker::AfterMatch(engine::Engine& engine, int coinsBefore, int levelCounterBefore) {
  // Picks up lines logged since the last frame check, so a late outcome is still counted.
  ReadEvents(engine);
  if (_outcomes != 1) Violation(fmt::format("match had {} outcomes", _outcomes));
  if (!GameManager::HasInstance()) return;
  GameManager& gm = GameManager::Instance();
  // With 100 coins before and an outcome of 25, the manager must now hold 125; a second payment
  // without its own outcome line would show as 50 against 25.
  if (gm.coin - coinsBefore != _outcomeCoins)
    Violation(fmt::format("coins moved by {} but the outcome paid {}", gm.coin - coinsBefore, _outcomeCoins));
  if (gm.levelCounter() != levelCounterBefore + 1)
    Violation(fmt::format("match counter went from {} to {}", levelCounterBefore, gm.levelCounter()));
}

}  // namespace game

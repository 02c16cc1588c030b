#pragma once

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "game/characters/Character.h"
#include "game/core/PlayerCommands.h"
#include "game/sim/GameSession.h"
#include "game/support/GameTestSupport.h"

namespace game::test {

/// A real arena scene (physics, navigation, animation) built from `arena`, loaded and past its
/// first frame, in the menu. Helpers reach the fighters and start the match.
class ArenaFixture {
 public:
  explicit ArenaFixture(ArenaData arena = SmallArena(), std::uint64_t seed = 7, bool autopilot = false);

  [[nodiscard]] engine::Engine& engine() { return _session.engine(); }
  [[nodiscard]] engine::Scene& scene() { return *engine().activeScene(); }
  [[nodiscard]] Character& hero();
  [[nodiscard]] std::vector<Character*> rivals();
  /// Presses play; the match takes it at once, as it would when the next frame begins.
  void StartMatch();
  /// Writes commands into the scene's record and lets the match take them at once, as it
  /// would when the next frame begins.
  void Press(const std::function<void(PlayerCommands&)>& write);
  /// Holds the stick at `stick` (the match takes it as each frame begins), as a player's
  /// joystick does through the window's input mapping.
  void Steer(glm::vec2 stick);
  void Simulate(double seconds) { engine().StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
  /// Puts a fighter somewhere (teleport), for setting up a duel.
  static void Place(Character& c, glm::vec3 position);
  /// Frames until `predicate` holds (at most `maxSeconds`); false on time-out.
  bool RunUntil(const std::function<bool()>& predicate, double maxSeconds);
  [[nodiscard]] std::vector<std::string> Events(std::string_view ev) const;

 private:
  GameSession _session;
};

}  // namespace game::test

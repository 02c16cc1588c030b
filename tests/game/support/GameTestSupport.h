#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaData.h"
#include "game/arena/ArenaLoader.h"
#include "game/sim/GameSession.h"

namespace game::test {

/// A fresh temporary folder, removed when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const { return _path; }
  [[nodiscard]] std::filesystem::path File(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

/// Collects every log line while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  [[nodiscard]] int Count(std::string_view text) const;
  [[nodiscard]] const std::vector<std::string>& lines() const { return _lines; }

 private:
  int _id;
  std::vector<std::string> _lines;
};

/// An engine with one scene built by `build` and loaded; preferences in `prefsPath` (empty: memory).
struct SceneFixture {
  explicit SceneFixture(std::function<void(engine::Scene&)> build, std::filesystem::path prefsPath = {},
                        std::uint64_t seed = 7, int extraScenes = 0);
  engine::Engine engine;
  engine::Scene& scene() { return *engine.activeScene(); }
  /// Runs frames of exactly 1/60 s for `seconds` of real time.
  void Simulate(double seconds) { engine.StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
};

/// The shipped arena's data (tests shrink or edit it).
ArenaData ShippedArena();
/// A small arena: a 30x30 ground, one water strip on the west edge, 8 spawn points, the hero
/// and `rivals` rivals, no mobs or props.
ArenaData SmallArena(int rivals = 2);
/// `arena` with one more mob group: a single mob of `mob`'s stats standing at `position`.
ArenaData WithMob(ArenaData arena, MobSpec mob, glm::vec3 position);
/// `arena` with one more prop.
ArenaData WithProp(ArenaData arena, PropSpec prop);

/// What one headless match left behind: its event-log lines and its summary (none when the
/// match reached no outcome).
struct PlayedMatch {
  std::vector<std::string> lines;
  std::optional<MatchSummary> summary;
};
/// Plays one seeded headless match on the shipped arena, the hero on autopilot, the loading
/// screen at one second, preferences in memory; fails the test when no match is reached.
/// Without `captureEvents` nothing keeps the event log (as in a match played without --events).
PlayedMatch PlaySeededMatch(std::uint64_t seed, bool captureEvents = true);

/// A session on the shipped arena at `copies` times its population, booted, with the match
/// started (through the menu when it has one) and the autopilot steering; null (with a test
/// failure) when the arena never opened.
std::unique_ptr<GameSession> StartScaledMatch(std::uint64_t seed, int copies, bool captureEvents = false);

}  // namespace game::test

/*
 * Sets up what game tests run on: temporary folders, captured log lines, small or edited arenas,
 * and engines or whole sessions that are already loaded when the caller gets them. The arena
 * helpers take their ArenaData by value and hand back the changed copy, so calls can be nested.
 * Both match helpers fill the session options, boot and run until the arena opens; one then plays
 * the match out and keeps its event lines, the other starts it and returns the session still
 * running.
 */
#include "game/support/GameTestSupport.h"

#include <random>

#include "engine/core/EventLog.h"
#include "game/arena/ArenaScaler.h"
#include "game/core/GameManager.h"
#include "game/ui/MenuFlow.h"

namespace game::test {

TempDir::TempDir() {
  std::random_device rd;
  // Two random draws go into the name, so tests running at the same time are unlikely to share a
  // folder.
  _path = std::filesystem::temp_directory_path() / ("whirl-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of throwing out of the destructor,
  // which would end the test program.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

LogCapture::LogCapture() {
  // The listener holds `this`, so it must be removed by its id before the object goes.
  _id = engine::Log::AddListener([this](engine::Log::Level, std::string_view text) { _lines.emplace_back(text); });
}

LogCapture::~LogCapture() { engine::Log::RemoveListener(_id); }

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  // Compares whole lines; text that is only part of a line does not count.
  for (auto& l : _lines) n += l == text ? 1 : 0;
  return n;
}

namespace {
engine::EngineSettings Settings(std::filesystem::path prefs, std::uint64_t seed) {
  engine::EngineSettings s;
  s.preferencesPath = std::move(prefs);
  s.seed = seed;
  return s;
}
}  // namespace

SceneFixture::SceneFixture(std::function<void(engine::Scene&)> build, std::filesystem::path prefsPath, std::uint64_t seed,
                           int extraScenes)
    : engine(Settings(std::move(prefsPath), seed)) {
  engine::Log::SetConsoleEnabled(false);
  engine.AddScene({"Test", build});
  // The extra scenes are empty and come after the built one, which therefore stays scene 0, the
  // one loaded below.
  for (int i = 0; i < extraScenes; ++i) engine.AddScene({"Extra" + std::to_string(i), [](engine::Scene&) {}});
  engine.LoadScene(0);
}

ArenaData ShippedArena() {
  auto result = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  EXPECT_TRUE(result.ok()) << result.error;
  // The EXPECT above records a failure but does not stop, so a failed load yields an empty arena
  // instead of reading missing data.
  return result.ok() ? *result.data : ArenaData{};
}

ArenaData SmallArena(int rivals) {
  ArenaData a;
  a.name = "Test Ring";
  a.groundSize = {30.0f, 30.0f};
  a.water.push_back(WaterSpec{{-13.0f, 0.0f, 0.0f}, {4.0f, 30.0f}});
  a.spawnPoints = {{0, 0, 0}, {6, 0, 0}, {-6, 0, 0}, {0, 0, 6}, {0, 0, -6}, {6, 0, 6}, {-6, 0, -6}, {6, 0, -6}};
  a.hero = CharacterSpec{6.0f, 400.0f, 800.0f, 3.0f};
  for (int i = 0; i < rivals; ++i) a.rivals.push_back(CharacterSpec{4.5f, 400.0f, 800.0f, 3.0f});
  return a;
}

ArenaData WithMob(ArenaData arena, MobSpec mob, glm::vec3 position) {
  MobGroupSpec group;
  // Numbered by the groups already there, so nested calls get different names: the first is "Test
  // Mobs 1", the next "Test Mobs 2".
  group.name = "Test Mobs " + std::to_string(arena.mobGroups.size() + 1);
  group.center = position;
  // Any offset the caller's spec carries is dropped, so the mob stands on the group's centre
  // itself.
  mob.offset = glm::vec3(0.0f);
  group.mobs.push_back(mob);
  arena.mobGroups.push_back(group);
  return arena;
}

ArenaData WithProp(ArenaData arena, PropSpec prop) {
  arena.props.push_back(prop);
  return arena;
}

PlayedMatch PlaySeededMatch(std::uint64_t seed, bool captureEvents) {
  engine::Log::SetConsoleEnabled(false);
  SessionOptions o;
  o.seed = seed;
  o.arena = ShippedArena();
  o.loadingTime = 1;
  o.autopilot = true;
  o.captureEvents = captureEvents;
  GameSession session(std::move(o));
  session.Boot();
  EXPECT_TRUE(session.RunUntilArena());
  PlayedMatch played;
  played.summary = session.PlayMatch();
  EXPECT_TRUE(played.summary.has_value());
  // Copied out here because the session, and its event log with it, ends with this function.
  played.lines = session.engine().events().lines();
  return played;
}

std::unique_ptr<GameSession> StartScaledMatch(std::uint64_t seed, int copies, bool captureEvents) {
  SessionOptions o;
  o.seed = seed;
  o.arena = ArenaScaler::Scale(ShippedArena(), copies);
  o.loadingTime = 0;
  o.autopilot = true;
  o.captureEvents = captureEvents;
  auto session = std::make_unique<GameSession>(std::move(o));
  session->Boot();
  if (!session->RunUntilArena()) {
    ADD_FAILURE() << "the arena never opened";
    return nullptr;
  }
  session->engine().StepFrames(1);
  engine::Scene& scene = *session->engine().activeScene();
  if (auto* flow = scene.FindObjectOfType<MenuFlow>()) {
    flow->Play();
  } else {
    // An arena without a menu has no play button, so the match is started directly.
    GameManager::Instance().StartGame();
  }
  return session;
}

}  // namespace game::test

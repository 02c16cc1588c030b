// Navigation costs: baking the test arena, checking an arena on its mesh at load, and stepping crowds of the sizes the game meets
// (a handful of rivals, a wave of mobs, a stress crowd).

#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuildInput.h"
#include "game/arena/ArenaLoader.h"
#include "game/arena/ArenaPlayability.h"

namespace {

using engine::NavAgentId;
using engine::NavCrowd;
using engine::NavMesh;
using engine::NavMeshBuildInput;

// 40 x 40 m ground, a wall across the middle and a water strip carved out near the north edge.
NavMeshBuildInput ArenaInput() {
  NavMeshBuildInput input;
  input.AddRectangle({0.0f, 0.0f, 0.0f}, {40.0f, 40.0f});
  input.AddObstacle({0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 1.0f});
  input.AddCarveBox({0.0f, 0.0f, 12.0f}, {25.0f, 0.5f, 1.5f});
  return input;
}

// Argument 0: watershed regions (the default), 1: monotone.
void BM_NavBakeArena(benchmark::State& state) {
  const NavMeshBuildInput input = ArenaInput();
  engine::NavBakeSettings settings;
  settings.partition = state.range(0) == 0 ? engine::NavPartition::Watershed : engine::NavPartition::Monotone;
  for (auto _ : state) {
    NavMesh mesh;
    benchmark::DoNotOptimize(mesh.Bake(input, settings));
  }
}
BENCHMARK(BM_NavBakeArena)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The loader's playability check on the shipped arena (a bake of its own): paid at every load.
void BM_ArenaPlayabilityShipped(benchmark::State& state) {
  const game::ArenaLoadResult loaded = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
  if (!loaded.ok()) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(game::ArenaPlayability::Check(*loaded.data));
}
BENCHMARK(BM_ArenaPlayabilityShipped)->Unit(benchmark::kMillisecond);

// The whole load of the shipped arena: reading, every check, the playability bake.
void BM_LoadShippedArena(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath()));
}
BENCHMARK(BM_LoadShippedArena)->Unit(benchmark::kMillisecond);

// Spawn points on a 1.5 m grid south of the water, clear of the wall; `count` of them spread out.
std::vector<glm::vec3> SpawnPoints(int count) {
  std::vector<glm::vec3> grid;
  for (float z = -18.0f; z <= 8.5f; z += 1.5f) {
    for (float x = -18.0f; x <= 18.0f; x += 1.5f) {
      if (std::abs(x) < 4.5f && std::abs(z) < 2.5f) continue;
      grid.emplace_back(x, 0.0f, z);
    }
  }
  std::vector<glm::vec3> picked;
  const std::size_t stride = std::max<std::size_t>(1, grid.size() / static_cast<std::size_t>(count));
  for (std::size_t i = 0; picked.size() < static_cast<std::size_t>(count) && i < grid.size(); i += stride)
    picked.push_back(grid[i]);
  for (std::size_t i = 1; picked.size() < static_cast<std::size_t>(count); i += 2) picked.push_back(grid[i]);
  return picked;
}

// Every agent crosses to its mirror point and back, re-targeted every two seconds so the crowd
// keeps planning, steering and avoiding instead of settling.
void BM_NavCrowdUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  NavMesh mesh;
  if (!mesh.Bake(ArenaInput())) {
    state.SkipWithError("bake failed");
    return;
  }
  engine::NavCrowdSettings settings;
  settings.maxAgents = count;
  NavCrowd crowd(mesh, settings);
  const std::vector<glm::vec3> spawns = SpawnPoints(count);
  std::vector<NavAgentId> ids;
  for (const glm::vec3& p : spawns) ids.push_back(crowd.AddAgent(p));
  constexpr float kFrame = 1.0f / 60.0f;
  constexpr int kRetargetFrames = 120;
  int frame = 0;
  bool outbound = false;
  for (auto _ : state) {
    if (frame++ % kRetargetFrames == 0) {
      state.PauseTiming();
      outbound = !outbound;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const glm::vec3 home = spawns[i];
        crowd.SetDestination(ids[i], outbound ? glm::vec3(-home.x, 0.0f, home.z) : home);
      }
      state.ResumeTiming();
    }
    crowd.Update(kFrame);
  }
  state.counters["agents"] = static_cast<double>(crowd.agentCount());
}
BENCHMARK(BM_NavCrowdUpdate)->Arg(7)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

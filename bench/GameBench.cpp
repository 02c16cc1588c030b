// What the game costs, each figure beside the floor it is held against in the same run:
//   BM_ArenaFrame/K     one 1/60 s frame of a running match (no rendering) with K times the
//                       shipped arena's population, against bare Bullet + a bare Detour crowd
//                       holding the same bodies and agents (BM_FrameFloor/K on its own)
//   BM_HeadlessMatch    real seconds for 90 s of headless match, against 90 s of floor frames
//   BM_Startup          from nothing to the arena's first frame, against the navigation bake
//                       plus putting the same bodies and agents into bare Bullet and Detour
//   BM_PeakMemory       peak resident memory of a headless match in a fresh process, against
//                       a fresh process of this program that does nothing
// Counters: the figure, floor_<unit>, ratio (figure / floor), target_<unit>, target_ratio.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "FrameFloor.h"
#include "GameBench.h"
#include "RunningMatch.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "game/arena/ArenaLoader.h"
#include "game/arena/ArenaScaler.h"
#include "game/characters/Character.h"
#include "game/sim/GameSession.h"

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Game frames between two samples of the floor; the first comes two seconds into play, once
// every fighter stands at its spawn point and moves.
constexpr std::int64_t kFloorSampleFrames = 240;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void SetRatio(benchmark::State& state, double figure, double floor) {
  state.counters["ratio"] = floor > 0.0 ? figure / floor : 0.0;
}

void BM_ArenaFrame(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  RunningMatch match(game::ArenaScaler::Scale(ShippedArena(), copies));
  const int fighters = static_cast<int>(match.scene().FindObjectsOfType<game::Character>().size());
  FloorSampler floor;
  double timed = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    // Now and then the floor of the bodies and agents alive right now (untimed here).
    if (frames % kFloorSampleFrames == kFloorSampleFrames / 2) floor.Sample(match.scene());
    const auto started = Clock::now();
    match.Frame();
    const double s = Seconds(Clock::now() - started);
    state.SetIterationTime(s);
    timed += s;
    ++frames;
    if (match.ended()) match.Next();  // outside the timed part
  }
  const double frameUs = frames > 0 ? timed * 1e6 / static_cast<double>(frames) : 0.0;
  const double floorUs = floor.meanMicros();
  state.counters["frame_us"] = frameUs;
  state.counters["floor_us"] = floorUs;
  SetRatio(state, frameUs, floorUs);
  if (copies == 1) state.counters["target_us"] = kShippedFrameTargetUs;
  if (copies == 10) state.counters["target_us"] = kTenfoldFrameTargetUs;
  state.counters["target_ratio"] = kFloorRatioTarget;
  state.counters["fighters"] = fighters;
  if (auto* nav = match.scene().FindSystem<engine::NavigationSystem>(); nav && nav->crowd())
    state.counters["crowd"] = nav->crowd()->agentCount();  // agents that found room in the crowd
  state.counters["matches"] = match.matches();
}
BENCHMARK(BM_ArenaFrame)->Arg(1)->Arg(3)->Arg(10)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

void BM_FrameFloor(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  RunningMatch match(game::ArenaScaler::Scale(ShippedArena(), copies));
  for (int i = 0; i < 120; ++i) match.Frame();  // two seconds into play
  FrameFloor floor(match.scene());
  for (int i = 0; i < 60; ++i) floor.Frame();
  for (auto _ : state) floor.Frame();
  state.counters["bodies"] = floor.bodyCount();
  state.counters["triggers"] = floor.triggerCount();
  state.counters["statics"] = floor.staticCount();
  state.counters["agents"] = floor.agentCount();
  state.counters["pairs"] = floor.triggerPairs();
}
BENCHMARK(BM_FrameFloor)->Arg(1)->Arg(3)->Arg(10)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_HeadlessMatch(benchmark::State& state) {
  constexpr double kMatchSeconds = 90.0;
  double realTotal = 0.0, simTotal = 0.0, floorTotal = 0.0;
  for (auto _ : state) {
    RunningMatch match(ShippedArena(), static_cast<std::uint64_t>(state.iterations()) + 1);
    FloorSampler floor;
    // 90 s of play; a match that ends sooner is followed by the next (its loading untimed).
    double real = 0.0, simulated = 0.0;
    std::int64_t frames = 0;
    while (simulated < kMatchSeconds) {
      if (frames % kFloorSampleFrames == kFloorSampleFrames / 2) floor.Sample(match.scene());
      const double before = match.matchSeconds();
      const auto started = Clock::now();
      match.Frame();
      real += Seconds(Clock::now() - started);
      simulated += match.matchSeconds() - before;
      ++frames;
      if (match.ended()) match.Next();
    }
    state.SetIterationTime(real);
    realTotal += real;
    simTotal += simulated;
    floorTotal += floor.meanMicros() * 1e-6 * static_cast<double>(frames);
  }
  const double n = static_cast<double>(state.iterations());
  const double realS = realTotal / n * kMatchSeconds / (simTotal / n);
  state.counters["real_s"] = realS;
  state.counters["sim_per_real"] = realTotal > 0.0 ? simTotal / realTotal : 0.0;
  state.counters["floor_s"] = floorTotal / n;
  SetRatio(state, realS, floorTotal / n);
  state.counters["target_s"] = kMatchTargetSeconds;
  state.counters["target_ratio"] = kFloorRatioTarget;
}
BENCHMARK(BM_HeadlessMatch)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Startup(benchmark::State& state) {
  double bakeMs = 0.0, floorMs = 0.0, totalMs = 0.0;
  for (auto _ : state) {
    const auto started = Clock::now();
    auto arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
    if (!arena.ok()) {
      state.SkipWithError(arena.error.c_str());
      return;
    }
    game::SessionOptions options;
    options.arena = std::move(*arena.data);
    options.loadingTime = 0;
    options.autopilot = true;
    auto session = std::make_unique<game::GameSession>(std::move(options));
    session->Boot();
    if (!session->RunUntilArena()) {
      state.SkipWithError("the arena never opened");
      return;
    }
    session->engine().StepFrames(1);  // the arena's first frame
    const double s = Seconds(Clock::now() - started);
    state.SetIterationTime(s);
    totalMs += s * 1e3;
    engine::Scene& scene = *session->engine().activeScene();
    const double bake = scene.FindSystem<engine::NavigationSystem>()->mesh().bakeMilliseconds();
    bakeMs += bake;
    FrameFloor floor(scene);
    floorMs += bake + floor.buildMilliseconds();
    session.reset();  // tearing down is not part of starting up, but must not pile up either
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["startup_ms"] = totalMs / n;
  state.counters["bake_ms"] = bakeMs / n;
  state.counters["floor_ms"] = floorMs / n;
  SetRatio(state, totalMs, floorMs);
  state.counters["target_ms"] = kStartupTargetMs;
}
BENCHMARK(BM_Startup)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Peak resident set of a fresh copy of this program running `mode`, in MiB; -1 on failure.
/// The child reports its own VmHWM: the rusage of a spawned child would also count the
/// memory of this process, which it shares until it execs.
double ChildPeakMiB(const char* mode) {
  int fds[2];
  if (pipe(fds) != 0) return -1.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv{self.data(), const_cast<char*>(kPeakMemoryChildFlag), const_cast<char*>(mode), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  if (spawned != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  const std::size_t at = text.rfind("VmHWM:");
  if (at == std::string::npos) return -1.0;
  return std::strtod(text.c_str() + at + 6, nullptr) / 1024.0;  // the status file counts kB
}

void BM_PeakMemory(benchmark::State& state) {
  double peak = 0.0, floor = 0.0;
  for (auto _ : state) {
    const auto started = Clock::now();
    peak = ChildPeakMiB("match");
    state.SetIterationTime(Seconds(Clock::now() - started));
    floor = ChildPeakMiB("idle");
  }
  if (peak < 0.0 || floor < 0.0) {
    state.SkipWithError("the measuring process failed");
    return;
  }
  state.counters["peak_mb"] = peak;
  state.counters["floor_mb"] = floor;
  SetRatio(state, peak, floor);
  state.counters["target_mb"] = kPeakMemoryTargetMiB;
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

game::ArenaData ShippedArena() {
  static const game::ArenaData arena = [] {
    auto result = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
    if (!result.ok()) {
      std::fprintf(stderr, "%s\n", result.error.c_str());
      std::exit(2);
    }
    return *result.data;
  }();
  return arena;
}

namespace {

/// Prints this process's VmHWM line (peak resident set) to standard output.
bool PrintPeakResident() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      std::fputs(line, stdout);
      found = true;
    }
  }
  std::fclose(status);
  return found;
}

bool PlayOneHeadlessMatch() {
  engine::Log::SetConsoleEnabled(false);
  game::SessionOptions options;
  options.arena = ShippedArena();
  options.autopilot = true;  // as `whirl --headless` plays it, loading screen included
  game::GameSession session(std::move(options));
  session.Boot();
  return session.RunUntilArena() && session.PlayMatch().has_value();
}

}  // namespace

int RunPeakMemoryChild(const std::string& mode) {
  if (mode != "idle" && mode != "match") return 2;
  if (mode == "match" && !PlayOneHeadlessMatch()) return 1;
  return PrintPeakResident() ? 0 : 1;
}

}  // namespace bench

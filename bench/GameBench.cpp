// What the game costs, each figure beside the floor it is held against in the same run:
//   BM_ArenaFrame/K     one 1/60 s frame of a running match (no rendering) with K times the
//                       shipped arena's population, against the floor of the same frames: the
//                       bodies, colliders, agents, targets and velocities of those frames,
//                       recorded and replayed into bare Bullet and a bare Detour crowd
//                       (BM_FrameFloor/K on its own)
//   BM_HeadlessMatch    real seconds for 90 s of headless match, against the floor of that match
//   BM_Startup          from nothing to the arena's first frame, against the navigation bake
//                       plus putting the same bodies and agents into bare Bullet and Detour
//   BM_PeakMemory       peak resident memory of a headless match in a fresh process, against
//                       a fresh process of this program that does nothing
// Counters: the figure, floor_<unit>, ratio (figure / floor), target_<unit>, target_ratio.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "FrameFloor.h"
#include "GameBench.h"
#include "MatchRecording.h"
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


double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void SetRatio(benchmark::State& state, double figure, double floor) {
  state.counters["ratio"] = floor > 0.0 ? figure / floor : 0.0;
}

// The game's managers are one per process (a second GameManager, UIManager... destroys
// itself), so a second session started while another lives plays a broken match. Every run
// here lets its session go before the next one starts: a recording is made, replayed and
// dropped (with the match whose mesh it walks) before any other game runs.

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

/// Microseconds per frame of the recorded frames replayed into bare Bullet and Detour (the
/// first, which only puts in what stood there when the stretch began, untimed).
double FloorPassMicros(const MatchRecording& recording) {
  FrameFloor floor(recording);
  floor.Frame();
  const auto started = Clock::now();
  while (floor.Frame()) {
  }
  const int frames = floor.played() - 1;
  return frames > 0 ? Seconds(Clock::now() - started) * 1e6 / frames : 0.0;
}

void BM_ArenaFrame(benchmark::State& state) {
  // Each pass plays the recorded stretch twice, side by side: the game itself (a fresh match
  // with the same seed, so the same frames) and its floor.
  const int copies = static_cast<int>(state.range(0));
  std::vector<double> game, floor, ratios;
  int fighters = 0, crowd = 0;
  for (auto _ : state) {
    {
      RunningMatch match(game::ArenaScaler::Scale(ShippedArena(), copies));
      for (int i = 0; i < kWarmFrames; ++i) match.Frame();
      const auto started = Clock::now();
      for (int i = 0; i < kWindowFrames; ++i) match.Frame();
      const double s = Seconds(Clock::now() - started);
      state.SetIterationTime(s);
      game.push_back(s * 1e6 / kWindowFrames);
      fighters = static_cast<int>(match.scene().FindObjectsOfType<game::Character>().size());
      if (auto* nav = match.scene().FindSystem<engine::NavigationSystem>(); nav && nav->crowd())
        crowd = nav->crowd()->agentCount();  // agents that found room in the crowd
    }
    const RecordedMatch recorded = RecordMatch(copies, kWarmFrames, kWindowFrames);
    floor.push_back(FloorPassMicros(recorded.recording));
    ratios.push_back(floor.back() > 0.0 ? game.back() / floor.back() : 0.0);
  }
  state.counters["frame_us"] = Median(game);
  state.counters["floor_us"] = Median(floor);
  state.counters["ratio"] = Median(ratios);
  if (copies == 1) state.counters["target_us"] = kShippedFrameTargetUs;
  if (copies == 10) state.counters["target_us"] = kTenfoldFrameTargetUs;
  state.counters["target_ratio"] = kFloorRatioTarget;
  state.counters["fighters"] = fighters;
  state.counters["crowd"] = crowd;
}
BENCHMARK(BM_ArenaFrame)->Arg(1)->Arg(3)->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameFloor(benchmark::State& state) {
  // The floor on its own: one recorded frame per iteration, from the start again at the end.
  const int copies = static_cast<int>(state.range(0));
  const RecordedMatch recorded = RecordMatch(copies, kWarmFrames, kWindowFrames);
  const MatchRecording& recording = recorded.recording;
  auto floor = std::make_unique<FrameFloor>(recording);
  floor->Frame();
  int objects = 0, agents = 0, pairs = 0;
  for (auto _ : state) {
    if (!floor->Frame()) {
      state.PauseTiming();
      floor = std::make_unique<FrameFloor>(recording);
      floor->Frame();
      state.ResumeTiming();
    }
    objects = std::max(objects, floor->objectCount());
    agents = std::max(agents, floor->agentCount());
    pairs = std::max(pairs, floor->triggerPairs());
  }
  state.counters["objects"] = objects;
  state.counters["agents"] = agents;
  state.counters["pairs"] = pairs;
}
BENCHMARK(BM_FrameFloor)->Arg(1)->Arg(3)->Arg(10)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_HeadlessMatch(benchmark::State& state) {
  // 90 s of play, and beside it the same 90 s recorded (the same seed plays the same match)
  // and replayed into bare Bullet and Detour.
  constexpr double kMatchSeconds = 90.0;
  double realTotal = 0.0, simTotal = 0.0, floorTotal = 0.0;
  for (auto _ : state) {
    const std::uint64_t seed = static_cast<std::uint64_t>(state.iterations()) + 1;
    double real = 0.0, simulated = 0.0;
    int frames = 0;
    {
      RunningMatch match(ShippedArena(), seed);
      // Until 90 s are played or the match has its outcome (an outcome left from an earlier
      // match of this process counts only once this one has been seen running).
      bool running = false;
      while (simulated < kMatchSeconds) {
        const double before = match.matchSeconds();
        const auto started = Clock::now();
        match.Frame();
        real += Seconds(Clock::now() - started);
        simulated += match.matchSeconds() - before;
        ++frames;
        if (!match.ended()) {
          running = true;
        } else if (running) {
          break;
        }
      }
    }
    state.SetIterationTime(real);
    realTotal += real;
    simTotal += simulated;
    // The floor of the same frames, from a recording made in a second run of the seed (once
    // the first is gone: see above).
    RunningMatch again(ShippedArena(), seed);
    MatchRecorder record(again.scene());
    record.Capture();
    for (int i = 0; i < frames; ++i) {
      again.Frame();
      record.Capture();
    }
    const MatchRecording recording = record.Take();
    floorTotal += FloorPassMicros(recording) * 1e-6 * frames;
  }
  const double n = static_cast<double>(state.iterations());
  const double realS = realTotal / n * kMatchSeconds / (simTotal / n);
  const double floorS = floorTotal / n * kMatchSeconds / (simTotal / n);
  state.counters["real_s"] = realS;
  state.counters["sim_per_real"] = realTotal > 0.0 ? simTotal / realTotal : 0.0;
  state.counters["floor_s"] = floorS;
  SetRatio(state, realS, floorS);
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
    MatchRecorder recorder(scene);
    recorder.Capture();
    FrameFloor floor(recorder.recording());
    floor.Frame();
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

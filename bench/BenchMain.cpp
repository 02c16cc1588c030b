// Entry point of whirl_bench: the benchmarks with a closing table of the game's figures against
// their floors and goals, plus two modes that other runs of this program use:
//   whirl_bench --peak-memory-child match|idle            (BM_PeakMemory's fresh process)
//   whirl_bench --callgrind-frames N [--copies K] [--floor] (instructions per frame, under
//                                                           valgrind --tool=callgrind --instr-atstart=no)

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "FrameFloor.h"
#include "GameBench.h"
#include "RunningMatch.h"
#include "engine/core/Log.h"
#include "game/arena/ArenaScaler.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define WHIRL_HAS_CALLGRIND 1
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define WHIRL_HAS_CALLGRIND 0
#endif

namespace bench {
namespace {

/// The console output as usual, then one line per game figure: figure, floor, ratio, goal.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Row row{ShortName(run.benchmark_name()), {}};
      for (const auto& [name, counter] : run.counters) row.values[name] = counter.value;
      if (FigureName(row)) _rows.push_back(std::move(row));
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (_rows.empty()) return;
    std::vector<Figure> figures;
    for (const Row& row : _rows) {
      const std::string* figure = FigureName(row);
      const std::string unit = figure->substr(figure->rfind('_') + 1);
      Figure f{row.name, unit == "mb" ? "MiB" : unit, row.values.at(*figure), Get(row, "floor_" + unit),
               Get(row, "ratio"), Get(row, "target_" + unit), Get(row, "target_ratio"), Note(row)};
      figures.push_back(f);
    }
    // Linear growth: a frame with K times the population costs at most about K times as much.
    auto frameOf = [&](const std::string& name) -> const Figure* {
      for (const Figure& f : figures) {
        if (f.name == name) return &f;
      }
      return nullptr;
    };
    if (const Figure* one = frameOf("BM_ArenaFrame/1"); one && one->value > 0.0) {
      for (const auto& [copies, goal] : {std::pair{3, kTriplePopulationGrowthTarget}, std::pair{10, kTenfoldPopulationGrowthTarget}}) {
        const Figure* many = frameOf(fmt::format("BM_ArenaFrame/{}", copies));
        if (!many) continue;
        const double floorGrowth = one->floor > 0.0 ? many->floor / one->floor : 0.0;
        figures.push_back({fmt::format("ArenaFrame/{} over /1", copies), "x", many->value / one->value, floorGrowth,
                           floorGrowth > 0.0 ? many->value / one->value / floorGrowth : 0.0, goal, 0.0,
                           "  (floor: the same growth of bare Bullet + Detour)"});
      }
    }
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-22s %12s %12s %8s %12s %8s  %s\n", "figure", "value", "floor", "ratio", "target",
                 "ratio<=", "verdict");
    bool allMet = true;
    for (const Figure& f : figures) {
      const bool met = f.Met();
      allMet = allMet && met;
      const std::string targetText = f.target > 0.0 ? fmt::format("{:.4g} {}", f.target, f.unit) : "-";
      const std::string ratioText = f.targetRatio > 0.0 ? fmt::format("{:.2f}", f.targetRatio) : "-";
      std::fprintf(out, "%-22s %12s %12s %8.2f %12s %8s  %s%s\n", f.name.c_str(),
                   fmt::format("{:.4g} {}", f.value, f.unit).c_str(), fmt::format("{:.4g} {}", f.floor, f.unit).c_str(),
                   f.ratio, targetText.c_str(), ratioText.c_str(), met ? "met" : "MISSED", f.note.c_str());
    }
    std::fprintf(out, "%s\n", allMet ? "every goal met" : "some goals missed");
    WriteFigures(figures);
  }

 private:
  struct Row {
    std::string name;
    std::map<std::string, double> values;
  };

  /// One line of the closing table.
  struct Figure {
    std::string name;
    std::string unit;
    double value = 0.0;
    double floor = 0.0;
    double ratio = 0.0;
    double target = 0.0;       // the figure's own goal; 0 for none
    double targetRatio = 0.0;  // the goal for figure / floor; 0 for none
    std::string note;

    [[nodiscard]] bool Met() const {
      return (target <= 0.0 || value <= target) && (targetRatio <= 0.0 || ratio <= targetRatio);
    }
  };

  /// The figures as JSON Lines, one object each, to the file WHIRL_BENCH_FIGURES names (if set):
  /// scripts/bench adds the callgrind counts and writes build/release/bench.json from them.
  static void WriteFigures(const std::vector<Figure>& figures) {
    const char* path = std::getenv("WHIRL_BENCH_FIGURES");
    if (!path || !*path) return;
    std::FILE* file = std::fopen(path, "w");
    if (!file) return;
    // JSON has no NaN or infinity: a figure that could not be measured is null.
    auto number = [](double v, const char* format) {
      return std::isfinite(v) ? fmt::format(fmt::runtime(format), v) : std::string("null");
    };
    for (const Figure& f : figures) {
      const std::string goal = f.target > 0.0 ? number(f.target, "{:.6g}") : "null";
      const std::string goalRatio = f.targetRatio > 0.0 ? number(f.targetRatio, "{:.6g}") : "null";
      std::fprintf(file,
                   "{\"name\": \"%s\", \"unit\": \"%s\", \"value\": %s, \"floor\": %s, \"ratio\": %s, "
                   "\"goal\": %s, \"goal_ratio\": %s, \"met\": %s}\n",
                   f.name.c_str(), f.unit.c_str(), number(f.value, "{:.6g}").c_str(), number(f.floor, "{:.6g}").c_str(),
                   number(f.ratio, "{:.4f}").c_str(), goal.c_str(), goalRatio.c_str(), f.Met() ? "true" : "false");
    }
    std::fclose(file);
  }

  /// The name without the run settings ("/min_time:2.000", "/manual_time", "/iterations:3").
  static std::string ShortName(const std::string& name) {
    std::string out;
    std::size_t start = 0;
    while (start < name.size()) {
      std::size_t slash = name.find('/', start);
      if (slash == std::string::npos) slash = name.size();
      const std::string part = name.substr(start, slash - start);
      if (part.find(':') == std::string::npos && part != "manual_time") out += (out.empty() ? "" : "/") + part;
      start = slash + 1;
    }
    return out;
  }

  /// The counter that is the row's figure.
  static const std::string* FigureName(const Row& row) {
    static const std::vector<std::string> figures{"frame_us", "real_s", "startup_ms", "peak_mb"};
    for (const std::string& f : figures) {
      if (row.values.count(f)) return &f;
    }
    return nullptr;
  }

  static double Get(const Row& row, const std::string& name) {
    auto it = row.values.find(name);
    return it == row.values.end() ? 0.0 : it->second;
  }

  static std::string Note(const Row& row) {
    if (row.values.count("bake_ms")) return fmt::format("  (navigation bake {:.2f} ms)", Get(row, "bake_ms"));
    if (row.values.count("sim_per_real")) return fmt::format("  ({:.1f} simulated s per real s)", Get(row, "sim_per_real"));
    if (row.values.count("fighters")) return fmt::format("  ({:.0f} fighters)", Get(row, "fighters"));
    return {};
  }

  std::vector<Row> _rows;
};

}  // namespace

int RunCallgrindFrames(int frames, int copies, bool floor) {
  // The frames the benchmarks time: a seeded match after its first kWarmFrames frames.
  int ran = 0;
  if (floor) {
    const RecordedMatch recorded = RecordMatch(copies, kWarmFrames, frames);
    FrameFloor bare(recorded.recording);
    bare.Frame();  // what stood there when the stretch began
    CALLGRIND_START_INSTRUMENTATION;
    while (bare.Frame()) ++ran;
    CALLGRIND_STOP_INSTRUMENTATION;
  } else {
    RunningMatch match(game::ArenaScaler::Scale(ShippedArena(), copies));
    for (int i = 0; i < kWarmFrames; ++i) match.Frame();
    CALLGRIND_START_INSTRUMENTATION;
    for (; ran < frames; ++ran) match.Frame();
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  std::printf("callgrind frames %d copies %d %s%s\n", ran, copies, floor ? "floor" : "game",
              WHIRL_HAS_CALLGRIND ? "" : " (built without valgrind/callgrind.h: nothing was toggled)");
  return 0;
}

}  // namespace bench

int main(int argc, char** argv) {
  engine::Log::SetConsoleEnabled(false);  // the game logs every spawn and bake
  if (argc >= 3 && std::strcmp(argv[1], bench::kPeakMemoryChildFlag) == 0) return bench::RunPeakMemoryChild(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "--callgrind-frames") == 0) {
    const int frames = std::max(1, std::atoi(argv[2]));
    int copies = 1;
    bool floor = false;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--copies") == 0 && i + 1 < argc) copies = std::max(1, std::atoi(argv[++i]));
      if (std::strcmp(argv[i], "--floor") == 0) floor = true;
    }
    return bench::RunCallgrindFrames(frames, copies, floor);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

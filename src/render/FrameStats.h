#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct RenderStats;

/// What a run of frames cost: how long each frame's work took, how much CPU time the whole
/// process spent on it (a software GL rasterises on worker threads), and what the renderer
/// drew. `whirl --stats` prints it at exit as one JSON line.
class FrameStats {
 public:
  /// Process CPU time so far, all threads, seconds.
  static double ProcessCpuSeconds();
  /// A steady wall clock, seconds from an arbitrary start.
  static double WallSeconds();

  /// Records one frame: `seconds` from the start of its input poll to the end of its present
  /// (pacing sleeps left out), `cpuSeconds` of process CPU time over the same span, and the
  /// renderer's counters for it.
  void Add(double seconds, double cpuSeconds, const RenderStats& render);
  /// Frames recorded so far.
  [[nodiscard]] std::size_t frames() const { return _frameSeconds.size(); }
  /// Mean frame time, milliseconds; 0 without frames.
  [[nodiscard]] double MeanMs() const { return Mean(_frameSeconds) * 1000.0; }
  /// 95th-percentile frame time (nearest rank), milliseconds; 0 without frames.
  [[nodiscard]] double P95Ms() const { return Percentile(_frameSeconds, 0.95) * 1000.0; }
  /// Mean process CPU time per frame, milliseconds.
  [[nodiscard]] double CpuMeanMs() const { return Mean(_cpuSeconds) * 1000.0; }
  /// 95th-percentile process CPU time per frame, milliseconds.
  [[nodiscard]] double CpuP95Ms() const { return Percentile(_cpuSeconds, 0.95) * 1000.0; }
  /// Mean draw calls per frame (shadow pass included).
  [[nodiscard]] double MeanDrawCalls() const;
  /// The most draw calls any one frame made.
  [[nodiscard]] int MaxDrawCalls() const { return _maxDrawCalls; }

  /// One JSON object on one line: frames, drawCalls (scene and shadows, mean per frame),
  /// drawCallsMax, uiDrawCalls, triangles and instances (means per frame), frameMsMean,
  /// frameMsP95, cpuMsMean, cpuMsP95, and `tier` when not empty (the tier the run ended on).
  [[nodiscard]] std::string ToJson(const std::string& tier = {}) const;

  /// Nearest-rank percentile `q` (0..1) of `values`; 0 when empty.
  static double Percentile(std::vector<double> values, double q);

 private:
  static double Mean(const std::vector<double>& values);

  std::vector<double> _frameSeconds;
  std::vector<double> _cpuSeconds;
  std::uint64_t _drawCalls = 0;
  std::uint64_t _triangles = 0;
  std::uint64_t _instances = 0;
  std::uint64_t _uiDrawCalls = 0;
  int _maxDrawCalls = 0;
};

}  // namespace render

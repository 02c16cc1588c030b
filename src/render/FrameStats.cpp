/*
 * Collects the cost of each frame and sums it up as means, percentiles and one JSON line. Add
 * keeps every frame's wall and CPU time, because a percentile needs the single values, while the
 * renderer's counters are only summed, plus a maximum for draw calls. The two clocks are static
 * and hold no state: a caller takes differences of their readings and passes those to Add.
 */
#include "render/FrameStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "render/Renderer.h"

namespace render {

double FrameStats::ProcessCpuSeconds() {
  timespec t{};
  // A failed read gives 0, so two failed reads differ by 0 and the frame counts as free of CPU
  // cost.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double FrameStats::WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FrameStats::Add(double seconds, double cpuSeconds, const RenderStats& render) {
  // Negative spans count as 0 rather than pulling the mean down; the frame itself is still
  // counted.
  _frameSeconds.push_back(std::max(0.0, seconds));
  _cpuSeconds.push_back(std::max(0.0, cpuSeconds));
  _drawCalls += static_cast<std::uint64_t>(std::max(0, render.drawCalls));
  _triangles += render.triangles;
  _instances += render.instances;
  _uiDrawCalls += static_cast<std::uint64_t>(std::max(0, render.uiDrawCalls));
  _maxDrawCalls = std::max(_maxDrawCalls, render.drawCalls);
}

double FrameStats::MeanDrawCalls() const {
  return frames() ? static_cast<double>(_drawCalls) / static_cast<double>(frames()) : 0.0;
}

double FrameStats::Mean(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

double FrameStats::Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  // Nearest rank: the smallest value with at least q of the values at or below it.
  const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size())));
  // Ranks start at 1, indices at 0. With 10 values and q = 0.95, 9.5 rounds up to rank 10, index
  // 9, the largest; q = 0 gives rank 0 and is held at index 0, the smallest.
  const std::size_t index = rank == 0 ? 0 : rank - 1;
  // Only the element at the index has to be in its sorted place, so a full sort is not needed. The
  // reordering touches the by-value copy, and the recorded frames keep their order.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

std::string FrameStats::ToJson(const std::string& tier) const {
  // Dividing by 1 when no frame was recorded makes the means 0 instead of NaN, which JSON cannot
  // hold.
  const double n = frames() ? static_cast<double>(frames()) : 1.0;
  // Doubled braces print as one. The object stays open here so that the tier can still be
  // appended.
  std::string json = fmt::format(
      "{{\"frames\":{},\"drawCalls\":{:.1f},\"drawCallsMax\":{},\"uiDrawCalls\":{:.1f},\"triangles\":{:.0f},"
      "\"instances\":{:.1f},\"frameMsMean\":{:.2f},\"frameMsP95\":{:.2f},\"cpuMsMean\":{:.2f},\"cpuMsP95\":{:.2f}",
      frames(), MeanDrawCalls(), _maxDrawCalls, static_cast<double>(_uiDrawCalls) / n, static_cast<double>(_triangles) / n,
      static_cast<double>(_instances) / n, MeanMs(), P95Ms(), CpuMeanMs(), CpuP95Ms());
  if (!tier.empty()) json += fmt::format(",\"tier\":\"{}\"", tier);
  json += "}";
  return json;
}

}  // namespace render

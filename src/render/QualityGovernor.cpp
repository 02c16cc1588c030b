/*
 * Picks the quality tier from measured frame times. Each Update ages the block on a slow tier,
 * lets a fixed tier win, skips the settling frames, and then fills a window whose median decides
 * on one step down, one step up or none. Each switch goes through Change, which restarts the
 * measurement. The arithmetic relies on tiers being numbered in order from Low to High without
 * gaps.
 */
#include "render/QualityGovernor.h"

#include <algorithm>

namespace render {

using engine::GraphicsQuality;
using engine::QualityTier;

QualityGovernor::QualityGovernor(const Tuning& tuning)
    : _tuning(tuning), _auto(GraphicsQuality::defaultTier()), _settle(tuning.settleFrames) {
  _window.reserve(static_cast<std::size_t>(std::max(1, tuning.windowFrames)));
}

QualityTier QualityGovernor::tier() const { return GraphicsQuality::tier().value_or(_auto); }

void QualityGovernor::Change(QualityTier to) {
  _auto = to;
  // Frames measured on the old tier would distort the verdict on the new one.
  _window.clear();
  _settle = _tuning.settleFrames;
}

QualityTier QualityGovernor::Update(double frameSeconds, double cpuSeconds) {
  if (_hasSlowTier) {
    // Counted before the early returns, so the wait also runs down during settling and under a
    // fixed tier.
    _slowFor -= frameSeconds;
    if (_slowFor <= 0.0) _hasSlowTier = false;
  }
  if (const auto fixed = GraphicsQuality::tier()) {
    // A fixed tier is what auto resumes from when the player hands the choice back.
    if (*fixed != _auto) Change(*fixed);
    return *fixed;
  }
  if (_settle > 0) {
    --_settle;
    return _auto;
  }
  const double cpuShare = _tuning.coresWorth > 0.0 ? cpuSeconds / _tuning.coresWorth : 0.0;
  // With the defaults, a frame of 16 ms that used 100 ms of CPU time counts as 100 / 4 = 25 ms,
  // above the step-down limit of about 20.8 ms.
  _window.push_back(std::max(frameSeconds, cpuShare));
  if (_window.size() < static_cast<std::size_t>(std::max(1, _tuning.windowFrames))) return _auto;

  // The median shrugs off a single hitch (a scene loading, the system stealing the CPU).
  const auto middle = _window.begin() + static_cast<std::ptrdiff_t>(_window.size() / 2);
  std::nth_element(_window.begin(), middle, _window.end());
  const double median = *middle;
  // Windows do not overlap: with 60 frames each, a verdict falls once per 60 measured frames. The
  // median is copied out first because clearing invalidates the iterator.
  _window.clear();
  const int now = static_cast<int>(_auto);
  if (median > _tuning.budgetSeconds * _tuning.slowerThan && _auto != QualityTier::Low) {
    _hasSlowTier = true;
    // A second step down overwrites the mark with the lower tier and restarts the wait, which
    // blocks that tier and those above it.
    _slowTier = _auto;
    _slowFor = _tuning.retrySeconds;
    Change(static_cast<QualityTier>(now - 1));
  } else if (median < _tuning.budgetSeconds * _tuning.fasterThan && _auto != QualityTier::High) {
    const auto up = static_cast<QualityTier>(now + 1);
    if (!_hasSlowTier || static_cast<int>(up) < static_cast<int>(_slowTier)) Change(up);
  }
  return _auto;
}

}  // namespace render

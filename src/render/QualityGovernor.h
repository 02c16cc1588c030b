#pragma once

#include <cstddef>
#include <vector>

#include "engine/graphics/GraphicsQuality.h"

namespace render {

/// Chooses the quality tier to draw at. A tier fixed through engine::GraphicsQuality is used as
/// it is; on auto, the governor starts on the default tier and watches frame times: when the
/// typical (median) frame of a window runs well over budget it steps down a tier, when a window
/// runs well inside it steps back up, but not into a tier it left for being slow until some
/// time has passed, so it does not swing between two tiers. A frame that is on time but keeps
/// several cores busy (software GL, a browser without a GPU) counts as slow too: it is the
/// battery and the heat that pay for it.
class QualityGovernor {
 public:
  struct Tuning {
    double budgetSeconds = 1.0 / 60.0;  ///< The frame time aimed for.
    int windowFrames = 60;              ///< Frames judged together.
    int settleFrames = 20;              ///< Frames ignored after a change (targets rebuilt, shaders warmed up).
    double slowerThan = 1.25;           ///< A median above budget × this steps down.
    double fasterThan = 0.5;            ///< A median below budget × this steps up.
    double retrySeconds = 30.0;         ///< How long a tier left for being slow stays out of reach.
    double coresWorth = 4.0;            ///< A frame's CPU time over this many cores counts as its time, when longer.
  };

  QualityGovernor() : QualityGovernor(Tuning{}) {}
  explicit QualityGovernor(const Tuning& tuning);

  /// Feeds the time the last frame took and the CPU time the process spent on it, all threads
  /// (seconds), and returns the tier for the next one.
  engine::QualityTier Update(double frameSeconds, double cpuSeconds = 0.0);
  /// The tier to draw at now.
  [[nodiscard]] engine::QualityTier tier() const;
  /// True while the tier is the governor's own choice (the setting is auto).
  [[nodiscard]] bool automatic() const { return !engine::GraphicsQuality::tier().has_value(); }

 private:
  void Change(engine::QualityTier to);

  Tuning _tuning;
  engine::QualityTier _auto;
  std::vector<double> _window;
  int _settle = 0;
  bool _hasSlowTier = false;
  engine::QualityTier _slowTier = engine::QualityTier::High;  // left for being slow ...
  double _slowFor = 0.0;                                       // ... this many seconds ago at most
};

}  // namespace render

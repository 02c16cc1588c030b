#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "game/arena/ArenaData.h"

namespace game {

/// The arena's water areas filed in a uniform XZ grid, so "is this point in water (within a
/// margin)" looks at the few areas near the point instead of every one: the answer is the
/// same as the scan's, test for test, for any margin up to `maxMargin`; a larger margin scans.
class WaterGrid {
 public:
  /// Files `water` (kept by copy) for margins up to `maxMargin` metres.
  void Build(const std::vector<WaterSpec>& water, float maxMargin);
  /// True when `p` lies within `margin` of a water area (x and z, the area's edges excluded).
  [[nodiscard]] bool Contains(const glm::vec3& p, float margin) const;

 private:
  [[nodiscard]] static bool Inside(const WaterSpec& w, const glm::vec3& p, float margin) {
    return std::abs(p.x - w.position.x) < w.size.x * 0.5f + margin &&
           std::abs(p.z - w.position.z) < w.size.y * 0.5f + margin;
  }
  [[nodiscard]] int Cell(double v, double origin, int count) const;

  std::vector<WaterSpec> _water;
  float _maxMargin = 0.0f;
  double _originX = 0.0, _originZ = 0.0, _inverseSize = 1.0;
  int _nx = 0, _nz = 0;
  std::vector<std::uint32_t> _cellStart;  // _nx * _nz + 1 offsets into _cells
  std::vector<std::uint32_t> _cells;      // water indices, ascending within a cell
};

}  // namespace game

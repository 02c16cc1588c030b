/*
 * Answers whether a point lies in or near water by testing only the areas filed under the point's
 * grid cell. Build copies the areas, sizes a grid over their widened bounds and packs the cell
 * lists into two flat arrays. Contains maps the point through the same Cell function and runs the
 * exact test on that cell's list, or on all areas when the grid cannot serve.
 */
#include "game/sim/WaterGrid.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {
// Widens each area's reach when filing it, far beyond any float rounding of the test at arena
// sizes, so an area that the test could find is always in the point's cell.
constexpr double kSlack = 1e-2;
constexpr int kMaxCellsPerSide = 256;
}  // namespace

void WaterGrid::Build(const std::vector<WaterSpec>& water, float maxMargin) {
  _water = water;
  _maxMargin = maxMargin;
  _cells.clear();
  _cellStart.clear();
  // Zero cells means no grid: the early returns below leave it so, and Contains then scans.
  _nx = _nz = 0;
  if (_water.empty()) return;
  double minX = HUGE_VAL, minZ = HUGE_VAL, maxX = -HUGE_VAL, maxZ = -HUGE_VAL, sizes = 0.0;
  for (const WaterSpec& w : _water) {
    const double hx = std::abs(static_cast<double>(w.size.x)) * 0.5 + maxMargin + kSlack;
    const double hz = std::abs(static_cast<double>(w.size.y)) * 0.5 + maxMargin + kSlack;
    minX = std::min(minX, w.position.x - hx);
    maxX = std::max(maxX, w.position.x + hx);
    minZ = std::min(minZ, w.position.z - hz);
    maxZ = std::max(maxZ, w.position.z + hz);
    sizes += hx + hz;
  }
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minZ) || !std::isfinite(maxZ)) return;  // scans
  // Cells about as wide as an average area.
  const double size = std::max(1.0, sizes / static_cast<double>(_water.size()));
  _originX = minX;
  _originZ = minZ;
  _inverseSize = 1.0 / size;
  _nx = std::clamp(static_cast<int>(std::ceil((maxX - minX) * _inverseSize)), 1, kMaxCellsPerSide);
  _nz = std::clamp(static_cast<int>(std::ceil((maxZ - minZ) * _inverseSize)), 1, kMaxCellsPerSide);
  // Rounding up and the cap change the cell width, so the scale is recomputed; the smaller ratio
  // keeps cells square and both axes within their counts. For 100 by 30 metres and a size of 8,
  // the counts are 13 and 4, the ratios 0.13 and 0.133, and 0.13 is kept.
  _inverseSize = std::min(static_cast<double>(_nx) / (maxX - minX), static_cast<double>(_nz) / (maxZ - minZ));
  std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(_nx) * static_cast<std::size_t>(_nz));
  for (std::uint32_t i = 0; i < _water.size(); ++i) {
    const WaterSpec& w = _water[i];
    const double hx = std::abs(static_cast<double>(w.size.x)) * 0.5 + maxMargin + kSlack;
    const double hz = std::abs(static_cast<double>(w.size.y)) * 0.5 + maxMargin + kSlack;
    const int x0 = Cell(w.position.x - hx, _originX, _nx), x1 = Cell(w.position.x + hx, _originX, _nx);
    const int z0 = Cell(w.position.z - hz, _originZ, _nz), z1 = Cell(w.position.z + hz, _originZ, _nz);
    // An area goes into every cell its widened rectangle touches, so a query needs just one cell.
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) cells[static_cast<std::size_t>(z * _nx + x)].push_back(i);
    }
  }
  _cellStart.reserve(cells.size() + 1);
  for (const auto& cell : cells) {
    // Cells holding 2, 0 and 1 areas give the offsets 0, 2, 2, 3; the last is the closing one
    // added after the loop.
    _cellStart.push_back(static_cast<std::uint32_t>(_cells.size()));
    _cells.insert(_cells.end(), cell.begin(), cell.end());
  }
  _cellStart.push_back(static_cast<std::uint32_t>(_cells.size()));
}

int WaterGrid::Cell(double v, double origin, int count) const {
  const double t = (v - origin) * _inverseSize;
  // Written negated so that NaN also lands in cell 0; both bounds are tested before the cast,
  // which would be undefined for a value too large for int.
  if (!(t >= 0.0)) return 0;
  return t >= static_cast<double>(count - 1) ? count - 1 : static_cast<int>(t);
}

bool WaterGrid::Contains(const glm::vec3& p, float margin) const {
  // Areas were filed only as far as the built margin reaches, so a larger one, or NaN, must scan.
  if (_nx == 0 || !(margin <= _maxMargin)) {
    for (const WaterSpec& w : _water) {
      if (Inside(w, p, margin)) return true;
    }
    return false;
  }
  // A point outside the grid lands in an edge cell, whose areas all answer no for it.
  const auto cell = static_cast<std::size_t>(Cell(p.z, _originZ, _nz) * _nx + Cell(p.x, _originX, _nx));
  for (std::uint32_t k = _cellStart[cell]; k < _cellStart[cell + 1]; ++k) {
    if (Inside(_water[_cells[k]], p, margin)) return true;
  }
  return false;
}

}  // namespace game

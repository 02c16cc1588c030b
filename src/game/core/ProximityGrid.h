#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

namespace game {

/// A uniform grid over the XZ plane that files points by slot (their place in a registry) and
/// answers "the closest point that passes a test" exactly as a scan of every slot in order
/// would: the same float distance (glm::distance(from, point)), nothing farther than the reach,
/// and on equal distances the lowest slot. Cells are only skipped when a bound proves that
/// every point in them computes to a larger distance: for a point at least L away in XZ the
/// float distance is at least L (1 - 3e-7) (a few roundings of one part in 2^24, and height only
/// adds), so a margin of 1e-5 of L (plus a sliver for the double arithmetic of the cell edges)
/// keeps a point that could tie from ever being skipped.
class ProximityGrid {
 public:
  /// Forgets every point (keeps the memory).
  void Clear() {
    _entries.clear();
    _cells.clear();
    _cellStart.clear();
  }
  /// Files `point` under `slot`. A point with a coordinate that is not finite is left out: its
  /// distance is NaN or infinite, which is never the closest.
  void Add(std::uint32_t slot, const glm::vec3& point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    _entries.push_back({point, slot});
  }
  /// Lays the cells out over the points added since Clear (about one point per cell).
  void Build();

  /// The slot of the closest point to `from` whose distance is below infinity, at most `reach`
  /// (NaN or infinity: no limit) and passes `accept(slot, distance)`; the lowest such slot on
  /// equal distances; -1 for none. `accept` is asked only about points that would win, in no
  /// particular order, so it must have no side effects.
  template <class Accept>
  int Nearest(const glm::vec3& from, float reach, Accept&& accept) const;

 private:
  struct Entry {
    glm::vec3 point;
    std::uint32_t slot;
  };

  [[nodiscard]] int CellX(double x) const { return Cell(x, _originX, _nx); }
  [[nodiscard]] int CellZ(double z) const { return Cell(z, _originZ, _nz); }
  [[nodiscard]] int Cell(double v, double origin, int count) const {
    // Truncation is the floor here: anything below zero went to the first cell already.
    const double t = (v - origin) * _inverseSize;
    if (!(t >= 0.0)) return 0;
    return t >= static_cast<double>(count - 1) ? count - 1 : static_cast<int>(t);
  }
  /// True when every point at least `gap` away in XZ computes to a distance above `limit`.
  [[nodiscard]] static bool Beyond(double gap, double limit, double slack) {
    return gap * (1.0 - 1e-5) - slack > limit;
  }

  std::vector<Entry> _entries;   // as added
  std::vector<Entry> _cells;     // the same entries, cell by cell (row-major, z then x)
  std::vector<std::uint32_t> _cellStart;  // first entry of each cell in _cells, and the end
  std::vector<std::uint32_t> _cellOf;     // scratch of Build, kept for its memory
  std::vector<std::uint32_t> _next;       // scratch of Build
  double _originX = 0.0;
  double _originZ = 0.0;
  double _size = 1.0;
  double _inverseSize = 1.0;
  double _span = 0.0;  // the largest coordinate magnitude, for the slack of the cell edges
  int _nx = 0;
  int _nz = 0;
};

template <class Accept>
int ProximityGrid::Nearest(const glm::vec3& from, float reach, Accept&& accept) const {
  if (_cells.empty()) return -1;
  // From a point that is not finite every distance is NaN or infinite: nothing is closest.
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z)) return -1;
  const double limit = std::isnan(reach) ? std::numeric_limits<double>::infinity() : static_cast<double>(reach);
  const double slack = 1e-12 * (1.0 + std::abs(from.x) + std::abs(from.z) + _span);
  const double fx = from.x;
  const double fz = from.z;
  int best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();

  auto visit = [&](int x, int z) {
    // The cell's own XZ distance from `from` bounds every point in it.
    const double minX = _originX + x * _size;
    const double minZ = _originZ + z * _size;
    const double dx = std::max({0.0, minX - fx, fx - (minX + _size)});
    const double dz = std::max({0.0, minZ - fz, fz - (minZ + _size)});
    const double gap = std::sqrt(dx * dx + dz * dz);
    if (Beyond(gap, limit, slack) || (best >= 0 && Beyond(gap, bestDistance, slack))) return;
    const std::size_t cell = static_cast<std::size_t>(z) * static_cast<std::size_t>(_nx) + static_cast<std::size_t>(x);
    for (std::uint32_t i = _cellStart[cell]; i < _cellStart[cell + 1]; ++i) {
      const Entry& e = _cells[i];
      const float d = glm::distance(from, e.point);
      if (!(d < std::numeric_limits<float>::infinity()) || d > reach) continue;
      if (best >= 0 && (d > bestDistance || (d == bestDistance && e.slot > static_cast<std::uint32_t>(best)))) continue;
      if (!accept(e.slot, d)) continue;
      best = static_cast<int>(e.slot);
      bestDistance = d;
    }
  };

  if (limit < std::numeric_limits<double>::infinity()) {
    // A point within the reach lies within reach (1 + 3e-7) of `from` along each axis: the
    // square of cells around that, widened by the margin, holds every candidate.
    if (limit < 0.0) return -1;
    const double half = limit * (1.0 + 1e-5) + slack;
    const int xa = CellX(fx - half);
    const int xb = CellX(fx + half);
    const int za = CellZ(fz - half);
    const int zb = CellZ(fz + half);
    for (int z = za; z <= zb; ++z)
      for (int x = xa; x <= xb; ++x) visit(x, z);
    return best;
  }

  // No reach: rings of cells around the one `from` falls in (or the nearest edge cell), until
  // what lies beyond the ring is provably farther than the best found.
  const int cx = CellX(fx);
  const int cz = CellZ(fz);
  for (int k = 0;; ++k) {
    const int x0 = cx - k;
    const int x1 = cx + k;
    const int z0 = cz - k;
    const int z1 = cz + k;
    for (int z = std::max(z0, 0); z <= std::min(z1, _nz - 1); ++z) {
      if (z == z0 || z == z1) {
        for (int x = std::max(x0, 0); x <= std::min(x1, _nx - 1); ++x) visit(x, z);
      } else {
        if (x0 >= 0) visit(x0, z);
        if (x1 < _nx && x1 != x0) visit(x1, z);
      }
    }
    double gap = std::numeric_limits<double>::infinity();
    bool more = false;
    if (x0 > 0) {
      more = true;
      gap = std::min(gap, fx - (_originX + x0 * _size));
    }
    if (x1 < _nx - 1) {
      more = true;
      gap = std::min(gap, _originX + (x1 + 1) * _size - fx);
    }
    if (z0 > 0) {
      more = true;
      gap = std::min(gap, fz - (_originZ + z0 * _size));
    }
    if (z1 < _nz - 1) {
      more = true;
      gap = std::min(gap, _originZ + (z1 + 1) * _size - fz);
    }
    if (!more) break;
    if (best >= 0 && Beyond(std::max(gap, 0.0), bestDistance, slack)) break;
  }
  return best;
}

}  // namespace game

#include "game/core/ProximityGrid.h"

namespace game {
namespace {

// At most this many cells along a side: a lone point far away makes big cells, never many.
constexpr int kMaxCellsPerSide = 128;

}  // namespace

void ProximityGrid::Build() {
  _cells.clear();
  _cellStart.clear();
  if (_entries.empty()) {
    _nx = _nz = 0;
    return;
  }
  double minX = _entries[0].point.x;
  double maxX = minX;
  double minZ = _entries[0].point.z;
  double maxZ = minZ;
  for (const Entry& e : _entries) {
    minX = std::min(minX, static_cast<double>(e.point.x));
    maxX = std::max(maxX, static_cast<double>(e.point.x));
    minZ = std::min(minZ, static_cast<double>(e.point.z));
    maxZ = std::max(maxZ, static_cast<double>(e.point.z));
  }
  const double width = maxX - minX;
  const double depth = maxZ - minZ;
  // About one point per cell over the area the points cover.
  double size = std::sqrt(std::max(width * depth, 1e-6) / static_cast<double>(_entries.size()));
  size = std::max({size, width / kMaxCellsPerSide, depth / kMaxCellsPerSide, 1e-3});
  _originX = minX;
  _originZ = minZ;
  _size = size;
  _inverseSize = 1.0 / size;
  _span = std::max({std::abs(minX), std::abs(maxX), std::abs(minZ), std::abs(maxZ)});
  _nx = std::min(static_cast<int>(width / size) + 1, kMaxCellsPerSide + 1);
  _nz = std::min(static_cast<int>(depth / size) + 1, kMaxCellsPerSide + 1);

  // Counting sort by cell; entries keep the order they were added in within a cell.
  const std::size_t cellCount = static_cast<std::size_t>(_nx) * static_cast<std::size_t>(_nz);
  _cellStart.assign(cellCount + 1, 0);
  _cellOf.resize(_entries.size());
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    const std::size_t cell = static_cast<std::size_t>(CellZ(_entries[i].point.z)) * static_cast<std::size_t>(_nx) +
                             static_cast<std::size_t>(CellX(_entries[i].point.x));
    _cellOf[i] = static_cast<std::uint32_t>(cell);
    ++_cellStart[cell + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) _cellStart[c + 1] += _cellStart[c];
  _cells.resize(_entries.size());
  _next.assign(_cellStart.begin(), _cellStart.end() - 1);
  for (std::size_t i = 0; i < _entries.size(); ++i) _cells[_next[_cellOf[i]]++] = _entries[i];
}

}  // namespace game

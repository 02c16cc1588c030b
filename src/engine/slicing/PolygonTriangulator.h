#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

/// Ear-clipping triangulation of a 2D polygon with holes; the slicer uses it to close the cut.
/// Holes are joined to the outline by bridge edges, and outlines that touch themselves, collinear
/// points and small self-overlaps are tolerated. No points are added: every triangle corner is
/// one of the input points, so caps share their rim with the surface they close.
class PolygonTriangulator {
 public:
  /// Triangulates the area inside `outer` minus every ring in `holes` (either winding is
  /// accepted for both). Returns index triples into the points of `outer` followed by each
  /// hole's in order; every triangle is counter-clockwise. Fewer than three distinct outline
  /// points or a zero-area outline yields no triangles.
  static std::vector<std::uint32_t> Triangulate(std::span<const glm::dvec2> outer,
                                                std::span<const std::vector<glm::dvec2>> holes = {});

  /// Signed area of a closed ring in square units: positive when counter-clockwise.
  static double SignedArea(std::span<const glm::dvec2> ring);
};

}  // namespace engine

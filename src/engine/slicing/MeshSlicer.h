#pragma once

#include <optional>

#include <glm/vec4.hpp>

#include "engine/graphics/Mesh.h"
#include "engine/slicing/Plane.h"

namespace engine {

/// The two pieces of a cut mesh, each closed with a flat cap where the plane went through.
struct SliceResult {
  Mesh upper;  ///< The part on the side the plane's normal points to.
  Mesh lower;  ///< The part behind the plane.

  /// True when both pieces hold triangles and every attribute array matches its positions.
  [[nodiscard]] bool Valid() const;
};

/// Cuts a triangle mesh in two along a plane. Pure and thread-safe: it only reads its input, so a
/// worker thread may run it on its own copy of a mesh.
///
/// Triangles are taken to wind counter-clockwise seen from outside, as the renderer draws them.
/// Points within a millionth of the mesh's size from the plane count as lying on it, so cuts
/// through vertices, edges or whole faces produce no slivers; faces lying in the plane go to the
/// piece they face away from. Cut edges interpolate normals and colours. The cut outline is welded
/// (a hundred-thousandth of the mesh's size), chained into loops and triangulated with holes, so
/// several parts, rings and concave outlines all get caps; parts that overlap each get their own.
/// A closed input gives two closed pieces. Blend shapes are not carried over.
class MeshSlicer {
 public:
  /// Splits `mesh` by `plane` (its normal need not be unit length). Cap triangles get flat
  /// normals facing out of each piece (-normal on `upper`, +normal on `lower`) and `capColor`.
  /// Missing normals are computed smooth, missing colours read as white. Returns nullopt for a cut
  /// that yields nothing: an empty mesh, a non-finite position, a zero normal, or a plane that
  /// misses the mesh or only touches it so that one side would be empty. Out-of-range and repeated-corner triangles are
  /// skipped.
  static std::optional<SliceResult> Slice(const Mesh& mesh, const Plane& plane, const glm::vec4& capColor);
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

/// A triangle mesh held on the CPU: the renderer uploads it, the slicer cuts it, physics
/// never sees it. Attributes are parallel arrays; `indices` holds three entries per triangle.
/// Low-poly art uses flat shading, so most meshes duplicate vertices per face.
struct Mesh {
  /// One morph target: per-vertex position offsets applied with a weight (0..100, like the
  /// blend-shape weights artists author).
  struct BlendShape {
    std::string name;
    std::vector<glm::vec3> deltaPositions;
  };

  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;  ///< Vertex colours, linear RGBA; empty means white.
  std::vector<std::uint32_t> indices;
  std::vector<BlendShape> blendShapes;

  [[nodiscard]] std::size_t VertexCount() const { return positions.size(); }
  [[nodiscard]] std::size_t TriangleCount() const { return indices.size() / 3; }
  [[nodiscard]] bool Empty() const { return indices.empty(); }
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/Mesh.h"

namespace engine {

/// An oriented box standing upright in the world: `yawRadians` turns it about +y the same way
/// glm::rotate(angle, {0, 1, 0}) does (counter-clockwise seen from above).
struct NavBox {
  glm::vec3 center{0.0f};
  glm::vec3 halfExtents{0.5f};  ///< Metres along the box's own x, y, z; all should be > 0.
  float yawRadians = 0.0f;
};

/// A footprint on the ground given by its outline in the xz-plane, kept between two heights.
/// The outline may be convex or not; points run in either direction; fewer than 3 points mark nothing.
struct NavPolygon {
  std::vector<glm::vec2> points;  ///< (x, z) in metres.
  float minY = std::numeric_limits<float>::lowest();
  float maxY = std::numeric_limits<float>::max();
};

/// Everything a navigation mesh bake needs, in world space: ground triangles agents may walk on
/// (subject to slope and clearance), boxes that block walking (crates, pillars) and areas carved
/// out of the walkable surface (water, lava). Plain data so any scene can fill it.
struct NavMeshBuildInput {
  /// Ground vertices in metres. Triangles face up when cross(b - a, c - a) points up
  /// (counter-clockwise seen from above); triangles facing down or too steep block but carry no one.
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  ///< Three per triangle, into `vertices`.

  /// Boxes nothing walks through: ground under a box (or under it by less than the agent height)
  /// stops being walkable, and agents keep their radius away from the box's sides.
  std::vector<NavBox> obstacles;
  /// Volumes whose ground is removed (spans with their floor inside the box), eroded like walls.
  std::vector<NavBox> carveBoxes;
  /// Outlines whose ground between minY and maxY is removed, eroded like walls.
  std::vector<NavPolygon> carvePolygons;

  /// Appends one triangle (a, b, c) of ground.
  void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {base, base + 1, base + 2});
  }

  /// Appends a flat, upward-facing rectangle of ground centred at `center`, `size` = (x, z) metres.
  void AddRectangle(glm::vec3 center, glm::vec2 size) {
    const glm::vec3 h{size.x * 0.5f, 0.0f, size.y * 0.5f};
    const glm::vec3 a = center + glm::vec3{-h.x, 0.0f, -h.z};
    const glm::vec3 b = center + glm::vec3{-h.x, 0.0f, h.z};
    const glm::vec3 c = center + glm::vec3{h.x, 0.0f, h.z};
    const glm::vec3 d = center + glm::vec3{h.x, 0.0f, -h.z};
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
  }

  /// Appends every triangle of `mesh`, moved into the world by `localToWorld`.
  void AddMesh(const Mesh& mesh, const glm::mat4& localToWorld = glm::mat4(1.0f)) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const glm::vec3& p : mesh.positions) vertices.emplace_back(localToWorld * glm::vec4(p, 1.0f));
    for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
  }

  /// Appends a blocking box.
  void AddObstacle(glm::vec3 center, glm::vec3 halfExtents, float yawRadians = 0.0f) {
    obstacles.push_back({center, halfExtents, yawRadians});
  }

  /// Appends a carved box.
  void AddCarveBox(glm::vec3 center, glm::vec3 halfExtents, float yawRadians = 0.0f) {
    carveBoxes.push_back({center, halfExtents, yawRadians});
  }

  /// Appends a carved outline.
  void AddCarvePolygon(std::vector<glm::vec2> points,
                       float minY = std::numeric_limits<float>::lowest(),
                       float maxY = std::numeric_limits<float>::max()) {
    carvePolygons.push_back({std::move(points), minY, maxY});
  }

  [[nodiscard]] std::size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace engine

#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/Mesh.h"

namespace engine {

/// Builds the low-poly primitives the game is drawn with. Every mesh is flat-shaded (each face
/// owns its vertices, the normal is the face normal), carries one vertex colour, is centred on
/// the origin and, except Plane and Quad, is closed. Triangles wind clockwise seen from outside
/// (the left-handed convention: +x right, +y up, +z forward), so cross(b - a, c - a) points out.
/// Segment counts below their minimum are raised to it; sizes are taken as given.
class MeshFactory {
 public:
  /// One piece of a merged mesh: the mesh and where it sits in the merged mesh's space.
  struct Part {
    Mesh mesh;
    glm::mat4 transform{1.0f};
  };

  /// Axis-aligned box with full edge lengths `size` (metres); 6 faces, 24 vertices.
  static Mesh Box(glm::vec3 size, glm::vec4 color = glm::vec4(1.0f));
  /// UV sphere: `rings` >= 2 latitude bands, `segments` >= 3 around the y axis; triangle fans at
  /// the poles, so no face is degenerate.
  static Mesh Sphere(float radius, int rings = 6, int segments = 10, glm::vec4 color = glm::vec4(1.0f));
  /// Icosahedron subdivided `subdivisions` (0..4) times and pushed onto the sphere: the most even
  /// low-poly ball (20 * 4^n faces).
  static Mesh Icosphere(float radius, int subdivisions = 1, glm::vec4 color = glm::vec4(1.0f));
  /// Upright capsule along y; `height` is the total height including both caps and is raised to
  /// 2 * radius when shorter; `segments` >= 3 around y, each cap gets max(2, segments / 4) bands.
  static Mesh Capsule(float radius, float height, int segments = 10, glm::vec4 color = glm::vec4(1.0f));
  /// Upright capped cylinder along y, `segments` >= 3 (3 gives a triangular prism).
  static Mesh Cylinder(float radius, float height, int segments = 10, glm::vec4 color = glm::vec4(1.0f));
  /// Upright cone, base disc at y = -height / 2, apex at y = +height / 2; `segments` >= 3.
  static Mesh Cone(float radius, float height, int segments = 10, glm::vec4 color = glm::vec4(1.0f));
  /// Ramp in the box `size`: flat bottom, full height at z = +size.z / 2, sloping down to nothing
  /// at z = -size.z / 2, so walking along +z climbs it. Five faces.
  static Mesh Wedge(glm::vec3 size, glm::vec4 color = glm::vec4(1.0f));
  /// Ring lying flat in the xz plane around the y axis: centre-line radius `majorRadius`, tube
  /// radius `minorRadius`, `segments` >= 3 around y, `sides` >= 3 around the tube (4 gives a
  /// square-section band, good for ground markers).
  static Mesh Torus(float majorRadius, float minorRadius, int segments = 24, int sides = 6,
                    glm::vec4 color = glm::vec4(1.0f));
  /// Single-sided quad in the xz plane facing +y, `size` = (x, z) extents. Open: only the top draws.
  static Mesh Plane(glm::vec2 size, glm::vec4 color = glm::vec4(1.0f));
  /// Single-sided quad in the xy plane facing -z (towards a camera looking along +z), `size` = (x, y).
  static Mesh Quad(glm::vec2 size, glm::vec4 color = glm::vec4(1.0f));

  /// Concatenates the parts, each moved by its transform: positions by the full matrix, normals
  /// by the inverse transpose (renormalised), blend-shape deltas by the linear part. A mirroring
  /// transform flips that part's winding so faces stay outward. Blend shapes are matched by name;
  /// parts without a shape get zero deltas for it. Missing vertex colours become white.
  static Mesh Merge(const std::vector<Part>& parts);

  /// Sets every vertex colour to `color`.
  static void Paint(Mesh& mesh, glm::vec4 color);
  /// Multiplies vertex colours by a vertical gradient from `bottom` (lowest y) to `top` (highest
  /// y); a flat mesh gets `top` alone.
  static void Gradient(Mesh& mesh, glm::vec4 bottom, glm::vec4 top);
};

}  // namespace engine

#pragma once

// Small closed meshes and mesh checks shared by the slicing tests.

#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/graphics/Mesh.h"
#include "engine/slicing/Plane.h"

namespace slicetest {

inline const glm::vec4 kBodyColor{0.8f, 0.7f, 0.6f, 1.0f};
inline const glm::vec4 kCapColor{0.9f, 0.05f, 0.1f, 1.0f};

/// Axis-aligned box, flat shaded: four vertices per face.
engine::Mesh Box(const glm::vec3& lo, const glm::vec3& hi, const glm::vec4& color = kBodyColor);

/// The same box with its eight corners shared by all faces.
engine::Mesh SharedCornerBox(const glm::vec3& lo, const glm::vec3& hi);

/// Flat-shaded box whose sides are split into `rings` bands along Y, so it has vertex rings.
engine::Mesh BandedBox(const glm::vec3& lo, const glm::vec3& hi, int rings);

/// Flat-shaded UV sphere: `rings` bands of `segments` faces each, triangles at the poles.
engine::Mesh FacetedSphere(float radius, int rings, int segments);

/// Upright cylinder around the Y axis: smooth sides, flat end caps.
engine::Mesh Cylinder(float radius, float y0, float y1, int sides);

/// Area of the regular polygon a Cylinder's cross-section is.
double CylinderSectionArea(float radius, int sides);

/// Extrudes a 2D region along Z from z0 to z1. `triangles` tile the region counter-clockwise;
/// `rims` are its boundary loops, each running with the region on its left.
engine::Mesh Prism(const std::vector<glm::vec2>& points, const std::vector<std::array<int, 3>>& triangles,
                   const std::vector<std::vector<int>>& rims, float z0, float z1);

/// L-shaped prism: a 2x1 foot with a 1x1 post on its left, z in [0, 1]. Volume 3.
engine::Mesh LPrism();

/// Square frame: outline [-2, 2]^2 with a [-1, 1]^2 hole, z in [-1, 1]. Volume 24.
engine::Mesh SquareRing();

/// A blocky figure: two legs (y 0..0.95) reaching into a torso (0.9..1.5), two arms and a head.
engine::Mesh BlockFigure();
/// Sum of the figure's box volumes (overlaps counted in each box).
double BlockFigureVolume();

/// Turns a mesh by `degrees` about `axis` (positions and normals).
engine::Mesh Rotated(engine::Mesh mesh, float degrees, const glm::vec3& axis);

engine::Mesh Concatenate(const std::vector<engine::Mesh>& parts);

/// Enclosed volume of a closed, outward-wound mesh.
double Volume(const engine::Mesh& mesh);

/// Total area of the triangles whose corners all carry `color`.
double AreaWithColor(const engine::Mesh& mesh, const glm::vec4& color);

/// Every edge between two positions is run as often in one direction as in the other, the
/// corners matched by exact position (copies of a vertex made for flat shading count as one).
::testing::AssertionResult IsClosed(const engine::Mesh& mesh);

/// Every triangle's winding agrees with the normals stored at its corners.
::testing::AssertionResult WindingMatchesNormals(const engine::Mesh& mesh);

/// All vertices lie on the given side of the plane (within `slack`); side is +1 or -1.
::testing::AssertionResult OnSide(const engine::Mesh& mesh, const engine::Plane& plane, int side, float slack = 1e-4f);

}  // namespace slicetest

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/nav/NavMeshBuildInput.h"

class dtNavMesh;

namespace engine {

/// How the walkable area is split into regions before polygons are made. Watershed gives the
/// nicest polygons; Monotone bakes about twice as fast (for re-bakes during play) with long thin ones.
enum class NavPartition { Watershed, Monotone };

/// How a navigation mesh is baked: the agent it is made for and the voxel resolution.
struct NavBakeSettings {
  float agentRadius = 0.5f;     ///< Metres; the walkable surface stays this far from walls, drops, obstacles, carves.
  float agentHeight = 2.0f;     ///< Metres of headroom an agent needs.
  float agentMaxClimb = 0.4f;   ///< Metres; taller steps are walls.
  float agentMaxSlope = 45.0f;  ///< Degrees; steeper ground is not walkable.
  float cellSize = 0.25f;       ///< Metres per voxel across; finer is more exact and slower to bake.
  float cellHeight = 0.1f;      ///< Metres per voxel up.
  float minRegionArea = 2.0f;   ///< Square metres; walkable islands smaller than this are dropped.
  NavPartition partition = NavPartition::Watershed;
};

/// Whether a path reaches its goal: Partial ends at the reachable point nearest the goal.
enum class NavPathStatus { Complete, Partial, Invalid };

/// A path over the mesh as the corners an agent walks through, start and end included.
struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<glm::vec3> corners;

  /// Metres along the corners; 0 for fewer than two.
  [[nodiscard]] float Length() const;
};

/// Where a walk along the mesh surface is stopped by a mesh edge.
struct NavRaycastHit {
  glm::vec3 position{0.0f};  ///< On the mesh, at the edge that stopped the walk.
  glm::vec3 normal{0.0f};    ///< Horizontal unit normal of that edge, pointing back at the walker.
  float distance = 0.0f;     ///< Metres walked (horizontally) from the start.
};

/// A baked navigation mesh (one Detour tile covering the whole arena) and the queries on it.
/// Not thread-safe: queries share one Detour query object.
class NavMesh {
 public:
  /// How far the point-taking queries look for the mesh around their start, in metres.
  static constexpr float kDefaultSnapDistance = 1.0f;

  NavMesh();
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Bakes `input` (Recast voxelisation, erosion by the agent radius, Detour tile). Returns false,
  /// logs a warning and keeps the previous mesh when the input is empty or invalid, the settings are
  /// not positive, or nothing walkable is left. With `whyNot`, the reason goes there instead of the
  /// log (a check that reports problems in its own words).
  bool Bake(const NavMeshBuildInput& input, const NavBakeSettings& settings = {}, std::string* whyNot = nullptr);

  /// True once a bake has succeeded.
  [[nodiscard]] bool IsBaked() const;
  /// Wall-clock milliseconds the last Bake call took (failed ones too); 0 before any.
  [[nodiscard]] float bakeMilliseconds() const;
  /// Settings of the current mesh (defaults before any bake).
  [[nodiscard]] const NavBakeSettings& settings() const;
  /// Detour polygons in the current mesh; 0 when not baked.
  [[nodiscard]] int polygonCount() const;
  /// Bounds of the walkable surface (zero when not baked).
  [[nodiscard]] glm::vec3 boundsMin() const;
  [[nodiscard]] glm::vec3 boundsMax() const;
  /// Changes with every successful bake (unique across meshes; 0 when not baked), so users notice re-bakes.
  [[nodiscard]] std::uint64_t generation() const;

  /// The mesh point nearest to `source` (true 3D distance) if it is within `maxDistance` metres;
  /// nullopt when none is, when not baked, or for a negative distance or non-finite input.
  [[nodiscard]] std::optional<glm::vec3> SamplePosition(glm::vec3 source, float maxDistance) const;
  /// True when the mesh surface is within `tolerance` metres of `position`.
  [[nodiscard]] bool IsOnMesh(glm::vec3 position, float tolerance) const;
  /// Moves from `from` (snapped to the mesh within `snapDistance`) towards `to` over the surface and
  /// returns the point reachable from `from` nearest `to` (beyond an edge: on the edge, slid along
  /// it); heights follow the surface and to.y is ignored. Meant for short moves (a frame's worth):
  /// the search only covers about the move's length. nullopt when `from` is not near the mesh.
  [[nodiscard]] std::optional<glm::vec3> MoveAlongSurface(glm::vec3 from, glm::vec3 to,
                                                          float snapDistance = kDefaultSnapDistance) const;
  /// Walks the straight line from `from` (snapped within `snapDistance`) to `to` over the mesh
  /// (heights ignored). nullopt when it gets there; else where an edge stops it. `from` off the mesh
  /// counts as stopped at `from` with distance 0 and zero normal.
  [[nodiscard]] std::optional<NavRaycastHit> Raycast(glm::vec3 from, glm::vec3 to,
                                                     float snapDistance = kDefaultSnapDistance) const;
  /// Shortest path from `from` to `to`, both snapped to the mesh within `snapDistance`. Invalid (no
  /// corners) when either is not near the mesh; Partial when `to` cannot be reached.
  [[nodiscard]] NavPath CalculatePath(glm::vec3 from, glm::vec3 to, float snapDistance = kDefaultSnapDistance) const;

  /// Which connected piece of the surface the mesh point nearest `position` (within `maxDistance`)
  /// lies on: two points on the same piece are joined by a walk over the mesh, points on different
  /// pieces never are. nullopt when no mesh point is that close or when not baked.
  [[nodiscard]] std::optional<int> IslandOf(glm::vec3 position, float maxDistance) const;

  /// The walkable surface as triangles (three points each), for debug drawing and checks.
  [[nodiscard]] std::vector<glm::vec3> SurfaceTriangles() const;

  /// The Detour mesh itself, for NavCrowd; null when not baked. Holders keep it alive across re-bakes.
  [[nodiscard]] std::shared_ptr<dtNavMesh> detourMesh() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine

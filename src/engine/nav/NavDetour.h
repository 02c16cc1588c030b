#pragma once

// Detour helpers shared by NavMesh and NavCrowd. Engine-internal: game code uses those two types.

#include <optional>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/glm.hpp>

namespace engine::navdetour {

static_assert(sizeof(dtPolyRef) == 4, "the navigation layer expects 32-bit polygon refs");

/// A point on the mesh and the polygon it lies on (ref is never 0).
struct SurfacePoint {
  dtPolyRef ref = 0;
  glm::vec3 point{0.0f};
};

inline const float* Ptr(const glm::vec3& v) { return &v.x; }
inline float* Ptr(glm::vec3& v) { return &v.x; }
inline glm::vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }

/// True when every component is a finite number.
bool IsFinite(glm::vec3 v);

/// The mesh point nearest to `source` by true 3D distance, within `maxDistance` metres
/// (any non-negative value, infinity included); nullopt when there is none or inputs are not finite.
std::optional<SurfacePoint> FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                        glm::vec3 source, float maxDistance);

/// `p` moved onto the surface of polygon `ref` (height from the detail mesh where possible).
glm::vec3 OnSurface(const dtNavMeshQuery& query, dtPolyRef ref, glm::vec3 p);

/// Walks from `start` towards `to` over the mesh, stopping at walls; nullopt if Detour refuses.
std::optional<SurfacePoint> MoveAlongSurface(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                             const SurfacePoint& start, glm::vec3 to);

/// Length in metres of the polyline start, points[0], points[1], ...
float PolylineLength(glm::vec3 start, const float* points, int count);

}  // namespace engine::navdetour

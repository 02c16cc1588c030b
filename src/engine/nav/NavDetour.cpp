#include "engine/nav/NavDetour.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::navdetour {
namespace {

// Collects the polygons of a box query and keeps the one whose closest point is nearest.
class NearestPolyQuery final : public dtPolyQuery {
 public:
  NearestPolyQuery(const dtNavMeshQuery& query, glm::vec3 source) : query_(query), source_(source) {}

  void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      glm::vec3 closest;
      bool overPoly = false;
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], Ptr(source_), Ptr(closest), &overPoly))) continue;
      const glm::vec3 d = closest - source_;
      const float distanceSq = glm::dot(d, d);
      if (distanceSq < bestDistanceSq) {
        bestDistanceSq = distanceSq;
        best = {refs[i], closest};
      }
    }
  }

  float bestDistanceSq = std::numeric_limits<float>::infinity();
  SurfacePoint best;

 private:
  const dtNavMeshQuery& query_;
  glm::vec3 source_;
};

// The farthest any point of the mesh can be from `source`; bounds the search box for huge distances.
float FarthestReach(const dtNavMesh& mesh, glm::vec3 source) {
  float reach = 0.0f;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) continue;
    const glm::vec3 lo = ToVec3(tile->header->bmin);
    const glm::vec3 hi = ToVec3(tile->header->bmax);
    const glm::vec3 far = glm::max(glm::abs(source - lo), glm::abs(source - hi));
    reach = std::max(reach, glm::length(far));
  }
  return reach;
}

}  // namespace

bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<SurfacePoint> FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                        glm::vec3 source, float maxDistance) {
  const dtNavMesh* mesh = query.getAttachedNavMesh();
  if (mesh == nullptr || !IsFinite(source) || !(maxDistance >= 0.0f)) return std::nullopt;
  // Most points asked about lie on or just off the mesh: look close by first. A polygon the small
  // box does not reach lies wholly outside it, so farther than its half size; a closest point well
  // inside that distance is therefore the one the full search would pick (it visits polygons in
  // the same order and keeps the first of equals).
  constexpr float kNearReach = 0.5f;
  constexpr float kNearEnoughSq = (kNearReach * 0.99f) * (kNearReach * 0.99f);
  if (maxDistance > kNearReach) {
    const glm::vec3 nearExtents{kNearReach};
    NearestPolyQuery nearby(query, source);
    if (dtStatusSucceed(query.queryPolygons(Ptr(source), Ptr(nearExtents), &filter, &nearby)) &&
        nearby.best.ref != 0 && nearby.bestDistanceSq < kNearEnoughSq)
      return nearby.best;
  }
  // A little slack so points exactly maxDistance away still fall inside the box.
  const float half = std::min(maxDistance, FarthestReach(*mesh, source)) + 1e-3f;
  const glm::vec3 halfExtents{half};
  NearestPolyQuery collect(query, source);
  if (dtStatusFailed(query.queryPolygons(Ptr(source), Ptr(halfExtents), &filter, &collect))) return std::nullopt;
  if (collect.best.ref == 0 || collect.bestDistanceSq > maxDistance * maxDistance) return std::nullopt;
  return collect.best;
}

glm::vec3 OnSurface(const dtNavMeshQuery& query, dtPolyRef ref, glm::vec3 p) {
  float height = p.y;
  if (dtStatusSucceed(query.getPolyHeight(ref, Ptr(p), &height))) return {p.x, height, p.z};
  // Just outside the polygon (rounding at an edge): take the closest point instead.
  glm::vec3 closest = p;
  bool overPoly = false;
  if (dtStatusSucceed(query.closestPointOnPoly(ref, Ptr(p), Ptr(closest), &overPoly))) return closest;
  return p;
}

std::optional<SurfacePoint> MoveAlongSurface(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                                             const SurfacePoint& start, glm::vec3 to) {
  if (start.ref == 0 || !IsFinite(to)) return std::nullopt;
  constexpr int kMaxVisited = 64;
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  glm::vec3 result = start.point;
  const dtStatus status = query.moveAlongSurface(start.ref, Ptr(start.point), Ptr(to), &filter, Ptr(result),
                                                 visited, &visitedCount, kMaxVisited);
  if (dtStatusFailed(status) || visitedCount == 0) return std::nullopt;
  const dtPolyRef end = visited[visitedCount - 1];
  return SurfacePoint{end, OnSurface(query, end, result)};
}

float PolylineLength(glm::vec3 start, const float* points, int count) {
  float length = 0.0f;
  glm::vec3 previous = start;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 p = ToVec3(points + 3 * i);
    length += glm::distance(previous, p);
    previous = p;
  }
  return length;
}

}  // namespace engine::navdetour

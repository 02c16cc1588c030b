/*
 * Turns ground triangles into a single-tile Detour navigation mesh and answers nearest-point,
 * walking, ray, path and connectivity questions on it. Bake runs the Recast pipeline on local
 * objects and hands the result to the shared Impl only at the end, so a failed bake leaves the
 * previous mesh in use. The queries first snap their input to the surface through Impl::Nearest
 * and then start from the polygon found there; before the first successful bake they return an
 * empty or blocked result. The path and walk searches keep their working nodes in the one Detour
 * query object, so const calls on the same NavMesh share that state.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/nav/NavDetour.h"

namespace engine {

using navdetour::Ptr;
using navdetour::ToVec3;

namespace {

// Detour's own limit per polygon; dtCreateNavMeshData rejects a larger value.
constexpr int kMaxVertsPerPoly = 6;
// Size of the search node pool. A search that runs out of nodes returns the best route found so
// far, which CalculatePath reports as Partial.
constexpr int kQueryNodes = 2048;
// A route through more polygons than this is cut off at the end of the buffer and so also comes
// out as Partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxRaycastPolys = 256;
// Regions smaller than this many cells merge into a neighbour when they can (Recast's usual 20 x 20).
constexpr int kMergeRegionCells = 20 * 20;
// Divided by the cell size in Bake, because Recast wants it in cells: with 0.25 m cells it becomes
// 48.
constexpr float kMaxEdgeLength = 12.0f;  // metres
// Cells a simplified outline may stray from the voxel one; Recast usually allows 1.3, which lets
// paths cut up to a third of a metre into the radius margin along straight walls.
constexpr float kMaxSimplificationError = 0.7f;  // cells
// The two detail values scale with the grid: the sample spacing is multiplied by the cell size,
// the height error by the cell height.
constexpr float kDetailSampleCells = 6.0f;
constexpr float kDetailMaxErrorCells = 1.0f;

// Shared by all NavMesh objects, so two meshes never carry the same number. It starts at 1 because
// generation() uses 0 for "no mesh".
std::atomic<std::uint64_t> gNextGeneration{1};

// Recast reports failures through its context; pass its warnings and errors to our log.
// With a sink, they go there instead (the last one kept).
class RecastContext final : public rcContext {
 public:
  // A null sink selects the log. The context keeps only the pointer, so the string has to outlive
  // it.
  explicit RecastContext(std::string* sink) : rcContext(true), _sink(sink) {}

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_PROGRESS) return;
    const std::string text = fmt::format("NavMesh bake: {}", std::string_view(msg, static_cast<std::size_t>(len)));
    if (_sink) {
      *_sink = text;
    } else {
      Log::Warning(text);
    }
  }

 private:
  std::string* _sink;
};

// Recast and Detour objects come from those libraries' own allocators and must go back through the
// matching free function, not through delete.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };


// Counts cells for a length, forgiving float noise so 2.0 / 0.1 is 20 cells, not 21.
int CeilCells(float length, float cell) { return static_cast<int>(std::ceil(length / cell - 1e-4f)); }
// The opposite slack to CeilCells: a quotient of 2.99999 counts as 3 cells instead of dropping to
// 2.
int FloorCells(float length, float cell) { return static_cast<int>(std::floor(length / cell + 1e-4f)); }

// Even-odd test: counts the edges crossed by a ray from p towards +x, an odd count meaning inside.
// The y of these 2D points is world z. For the square from -1 to 1 and p at the origin, only the
// edge at x = 1 lies ahead, so one crossing gives inside. Winding does not matter.
bool InsideOutline(const std::vector<glm::vec2>& outline, glm::vec2 p) {
  bool inside = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const glm::vec2 a = outline[i];
    const glm::vec2 b = outline[j];
    // The first comparison also rules out edges with equal y, so the division never sees a zero
    // height difference.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The box footprint in the xz plane, corners in order around the rectangle so that the edges do
// not cross. With a yaw of 90 degrees, half extents of 2 in x and 1 in z reach 1 in x and 2 in z.
std::vector<glm::vec2> BoxOutline(const NavBox& box) {
  const float c = std::cos(box.yawRadians);
  const float s = std::sin(box.yawRadians);
  // Negative half extents describe the same box as positive ones.
  const glm::vec3 half = glm::abs(box.halfExtents);
  std::vector<glm::vec2> outline;
  for (const glm::vec2 corner : {glm::vec2{-1, -1}, glm::vec2{1, -1}, glm::vec2{1, 1}, glm::vec2{-1, 1}}) {
    const float x = corner.x * half.x;
    const float z = corner.y * half.z;
    // Same turn as glm::rotate about +y.
    outline.emplace_back(box.center.x + c * x + s * z, box.center.z - s * x + c * z);
  }
  return outline;
}

// Removes the walkable spans whose cell centre lies inside `outline` and whose floor is between
// minY and maxY (one cell height of slack, as floors are rounded up to whole cells).
void CarveOutline(rcCompactHeightfield& chf, const std::vector<glm::vec2>& outline, float minY, float maxY) {
  // Fewer than three points enclose no area, and front() below needs at least one.
  if (outline.size() < 3) return;
  glm::vec2 lo = outline.front();
  glm::vec2 hi = outline.front();
  for (const glm::vec2 p : outline) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Clamped while still a float: far-off outlines must not overflow the conversion.
  const auto toCell = [&chf](float v, float origin, int count) {
    // The limits lie one cell outside the grid on either side, so an outline wholly off the grid
    // gives an empty range: left of it both ends are -1, and the loop would run from 0 to -1.
    return static_cast<int>(std::clamp(std::floor((v - origin) / chf.cs), -1.0f, static_cast<float>(count)));
  };
  const int x0 = std::max(0, toCell(lo.x, chf.bmin[0], chf.width));
  const int x1 = std::min(chf.width - 1, toCell(hi.x, chf.bmin[0], chf.width));
  const int z0 = std::max(0, toCell(lo.y, chf.bmin[2], chf.height));
  const int z1 = std::min(chf.height - 1, toCell(hi.y, chf.bmin[2], chf.height));
  const float lowFloor = minY - chf.ch;
  const float highFloor = maxY + chf.ch;
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 centre{chf.bmin[0] + (static_cast<float>(x) + 0.5f) * chf.cs,
                             chf.bmin[2] + (static_cast<float>(z) + 0.5f) * chf.cs};
      if (!InsideOutline(outline, centre)) continue;
      const rcCompactCell& cell = chf.cells[x + z * chf.width];
      // A column can hold several floors, one above the other; only those in the height range are
      // cleared, so a bridge can stay walkable above carved water.
      for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
        const float floorY = chf.bmin[1] + static_cast<float>(chf.spans[i].y) * chf.ch;
        if (floorY >= lowFloor && floorY <= highFloor) chf.areas[i] = RC_NULL_AREA;
      }
    }
  }
}

// Numbers every polygon of the (single) tile by the connected piece of surface it belongs to.
std::vector<int> LabelIslands(const dtNavMesh& mesh) {
  // Stays empty when the mesh has no loaded tile. Otherwise entry i belongs to polygon i of the
  // tile, which is the index IslandOf decodes from a polygon ref.
  std::vector<int> island;
  const dtMeshTile* tile = nullptr;
  for (int t = 0; t < mesh.getMaxTiles() && tile == nullptr; ++t) {
    if (mesh.getTile(t) != nullptr && mesh.getTile(t)->header != nullptr) tile = mesh.getTile(t);
  }
  if (tile == nullptr) return island;
  const int count = tile->header->polyCount;
  // -1 marks a polygon not reached yet.
  island.assign(static_cast<std::size_t>(count), -1);
  std::vector<int> stack;
  int next = 0;
  // Flood fill with an explicit stack: a polygon without a number starts a new island, and its
  // number spreads over shared edges until the stack is empty. Islands are therefore numbered from
  // 0 in order of their lowest polygon index.
  for (int first = 0; first < count; ++first) {
    if (island[static_cast<std::size_t>(first)] >= 0) continue;
    island[static_cast<std::size_t>(first)] = next;
    stack.push_back(first);
    while (!stack.empty()) {
      const dtPoly& poly = tile->polys[stack.back()];
      stack.pop_back();
      for (int e = 0; e < poly.vertCount; ++e) {
        // Inside one tile a neighbour is its index plus one; 0 is a border, the flag a portal.
        const unsigned short nei = poly.neis[e];
        if (nei == 0 || (nei & DT_EXT_LINK) != 0) continue;
        const int other = nei - 1;
        if (other >= count || island[static_cast<std::size_t>(other)] >= 0) continue;
        // Numbered when pushed rather than when popped, so no polygon enters the stack twice.
        island[static_cast<std::size_t>(other)] = next;
        stack.push_back(other);
      }
    }
    ++next;
  }
  return island;
}

// Returns the first problem found, or an empty string when the input can be baked. Bake relies on
// these checks for its later array accesses and float conversions.
std::string CheckInput(const NavMeshBuildInput& input, const NavBakeSettings& s) {
  // The comparisons are written negated so that NaN, which fails every comparison, is refused as
  // well.
  if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) return "cell size and height must be positive";
  if (!(s.agentHeight > 0.0f) || !(s.agentRadius >= 0.0f) || !(s.agentMaxClimb >= 0.0f))
    return "agent height must be positive, radius and climb not negative";
  if (!(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f)) return "max slope must be between 0 and 90 degrees";
  if (input.indices.empty() || input.indices.size() % 3 != 0) return "no ground triangles";
  for (const glm::vec3& v : input.vertices)
    if (!navdetour::IsFinite(v)) return "a ground vertex is not finite";
  for (std::uint32_t i : input.indices)
    if (i >= input.vertices.size()) return fmt::format("index {} is past the {} vertices", i, input.vertices.size());
  const auto finiteBox = [](const NavBox& b) {
    return navdetour::IsFinite(b.center) && navdetour::IsFinite(b.halfExtents) && std::isfinite(b.yawRadians);
  };
  if (!std::all_of(input.obstacles.begin(), input.obstacles.end(), finiteBox) ||
      !std::all_of(input.carveBoxes.begin(), input.carveBoxes.end(), finiteBox))
    return "an obstacle or carved box is not finite";
  for (const NavPolygon& polygon : input.carvePolygons) {
    const bool finite = std::all_of(polygon.points.begin(), polygon.points.end(),
                                    [](glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    // Only NaN is refused for the heights: an infinite minY or maxY is allowed and leaves the
    // polygon unbounded on that side.
    if (!finite || std::isnan(polygon.minY) || std::isnan(polygon.maxY)) return "a carved polygon is not finite";
  }
  return {};
}

}  // namespace

// Sums the straight stretches between neighbouring corners, height differences included; a path
// with no corner or just one has length 0.
float NavPath::Length() const {
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

struct NavMesh::Impl {
  // Shared because detourMesh() hands it out: a holder keeps the old mesh alive after a new bake
  // replaces it here.
  std::shared_ptr<dtNavMesh> mesh;
  // Holds a raw pointer to the mesh. Being declared after it, the query is destroyed first.
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  NavBakeSettings settings;
  float bakeMilliseconds = 0.0f;
  int polygonCount = 0;
  glm::vec3 boundsMin{0.0f};
  glm::vec3 boundsMax{0.0f};
  std::uint64_t generation = 0;
  std::vector<int> islands;  // per polygon of the tile

  // The common first step of the public queries: snaps a free point to the surface and yields the
  // polygon ref Detour needs to start from.
  [[nodiscard]] std::optional<navdetour::SurfacePoint> Nearest(glm::vec3 p, float maxDistance) const {
    if (!query) return std::nullopt;
    return navdetour::FindNearest(*query, filter, p, maxDistance);
  }
};

// The special members are defined in this file because Impl is a complete type only here.
NavMesh::NavMesh() : _impl(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

// Voxelises the ground, filters and carves the walkable cells, erodes them by the agent radius,
// then traces regions, contours and polygons and packs them for Detour. The order matters, since
// each stage reads what the one before left. The reason for a failure goes to whyNot when given,
// otherwise to the log.
bool NavMesh::Bake(const NavMeshBuildInput& input, const NavBakeSettings& settings, std::string* whyNot) {
  const auto Fail = [whyNot](const std::string& why) {
    if (whyNot) {
      *whyNot = why;
    } else {
      Log::Warning("NavMesh bake failed: " + why);
    }
    return false;
  };
  // Moving from a NavMesh leaves it without an Impl; baking makes it usable again.
  if (!_impl) _impl = std::make_unique<Impl>();
  const auto started = std::chrono::steady_clock::now();
  // Writes the elapsed time in its destructor, so failed bakes are timed too. It refers to the
  // Impl directly, which must therefore not be replaced during the bake.
  struct StopWatch {
    Impl& impl;
    std::chrono::steady_clock::time_point started;
    ~StopWatch() {
      impl.bakeMilliseconds =
          std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
  } stopWatch{*_impl, started};

  if (const std::string problem = CheckInput(input, settings); !problem.empty()) return Fail(problem);

  const float cs = settings.cellSize;
  const float ch = settings.cellHeight;
  // Height rounds up and climb rounds down, so the grid never grants the agent more room or a
  // higher step than asked for; the radius rounds up for the same reason.
  const int walkableHeight = CeilCells(settings.agentHeight, ch);
  const int walkableClimb = FloorCells(settings.agentMaxClimb, ch);
  const int walkableRadius = CeilCells(settings.agentRadius, cs);

  // Recast reads the vertices as packed floats. front() is valid because CheckInput requires at
  // least one index and a vertex for it.
  const auto* verts = &input.vertices.front().x;
  const int vertCount = static_cast<int>(input.vertices.size());
  const int triCount = static_cast<int>(input.TriangleCount());
  const std::vector<int> tris(input.indices.begin(), input.indices.end());

  glm::vec3 bmin;
  glm::vec3 bmax;
  rcCalcBounds(verts, vertCount, Ptr(bmin), Ptr(bmax));
  bmax.y += settings.agentHeight;  // headroom above the highest ground for the clearance test
  int width = 0;
  int height = 0;
  rcCalcGridSize(Ptr(bmin), Ptr(bmax), cs, &width, &height);
  // The grid size is rounded to whole cells, so ground narrower than half a cell ends up with
  // none: 0.1 m at a cell size of 0.25 gives 0.
  if (width <= 0 || height <= 0) return Fail("the ground has no extent");

  RecastContext ctx(whyNot);
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, width, height, Ptr(bmin), Ptr(bmax), cs, ch))
    return Fail("out of memory for the heightfield");

  // Starts as not walkable; the next call marks only triangles whose upward normal is within the
  // slope limit, so the winding has to make ground face up. Steep triangles are still rasterised
  // and act as obstacles.
  std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, settings.agentMaxSlope, verts, vertCount, tris.data(), triCount, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, vertCount, tris.data(), areas.data(), triCount, *solid, walkableClimb))
    return Fail("could not rasterise the ground");

  // Lets the agent step onto low obstructions such as kerbs. It runs before the clearance filter,
  // which can then still reject spans made walkable here that lack headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
  // Erosion already keeps the radius from drops (their spans are not connected); the ledge filter
  // would take one more cell off every outer edge.
  if (walkableRadius == 0) rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
    return Fail("could not build the compact heightfield");
  // The compact copy holds what the later stages read, so the large voxel grid can be freed early.
  solid.reset();

  // Carve before eroding so agents keep their radius from obstacles and water as from walls.
  for (const NavBox& box : input.obstacles) {
    const float halfHeight = std::abs(box.halfExtents.y);
    // The range reaches an agent height below the box, because a floor there lacks headroom under
    // it. A box spanning y 1.5 to 2.5 with a 2 m agent clears floors from -0.5 to 2.5, plus the
    // slack.
    CarveOutline(*chf, BoxOutline(box), box.center.y - halfHeight - settings.agentHeight, box.center.y + halfHeight);
  }
  for (const NavBox& box : input.carveBoxes) {
    const float halfHeight = std::abs(box.halfExtents.y);
    // Unlike an obstacle, a carved box takes only the floors within its own height and leaves
    // those beneath it walkable.
    CarveOutline(*chf, BoxOutline(box), box.center.y - halfHeight, box.center.y + halfHeight);
  }
  for (const NavPolygon& polygon : input.carvePolygons) CarveOutline(*chf, polygon.points, polygon.minY, polygon.maxY);

  if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return Fail("could not erode the walkable area");
  // Converts square metres to cells: an area of 2 with 0.5 m cells gives 2 / 0.25 = 8. Isolated
  // regions below this size are dropped.
  const int minRegionCells = static_cast<int>(settings.minRegionArea / (cs * cs));
  if (settings.partition == NavPartition::Monotone) {
    if (!rcBuildRegionsMonotone(&ctx, *chf, 0, minRegionCells, kMergeRegionCells))
      return Fail("could not build regions");
  } else {
    // Watershed partitioning grows regions from this field, so it must be computed after erosion
    // and before the regions; the monotone variant does not need it.
    if (!rcBuildDistanceField(&ctx, *chf)) return Fail("could not build the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, minRegionCells, kMergeRegionCells)) return Fail("could not build regions");
  }

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, kMaxSimplificationError, static_cast<int>(kMaxEdgeLength / cs),
                                    *contours))
    return Fail("could not trace contours");
  if (contours->nconts == 0) return Fail("nothing walkable is left");

  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polyMesh(rcAllocPolyMesh());
  if (!polyMesh || !rcBuildPolyMesh(&ctx, *contours, kMaxVertsPerPoly, *polyMesh))
    return Fail("could not build polygons");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *polyMesh, *chf, cs * kDetailSampleCells, ch * kDetailMaxErrorCells,
                                        *detail))
    return Fail("could not build the detail mesh");
  if (polyMesh->npolys == 0) return Fail("nothing walkable is left");

  // Recast rounds every floor up to the next cell boundary, so flat ground at y = 0 would come out
  // one cell high. Shift the surface down a cell: ground on the cell grid comes out exact.
  for (int i = 0; i < detail->nverts; ++i) detail->verts[i * 3 + 1] -= ch;
  // Polygon corners are stored as whole cells above the tile origin, so they are lowered by moving
  // the origin. With a cell height of 0.2 and an origin at 0, a corner in cell 1 lands at -0.2 +
  // 0.2 = 0, in step with the detail vertices.
  const float surfaceMinY = polyMesh->bmin[1] - ch;

  // Detour's default filter only passes polygons with some flag set.
  for (int i = 0; i < polyMesh->npolys; ++i) polyMesh->flags[i] = polyMesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  // Only borrows the arrays of polyMesh and detail, which must live until dtCreateNavMeshData has
  // copied them.
  dtNavMeshCreateParams params{};
  params.verts = polyMesh->verts;
  params.vertCount = polyMesh->nverts;
  params.polys = polyMesh->polys;
  params.polyAreas = polyMesh->areas;
  params.polyFlags = polyMesh->flags;
  params.polyCount = polyMesh->npolys;
  params.nvp = polyMesh->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // These three are in metres, unlike the cell counts given to Recast.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentMaxClimb;
  rcVcopy(params.bmin, polyMesh->bmin);
  rcVcopy(params.bmax, polyMesh->bmax);
  params.bmin[1] = surfaceMinY;
  params.cs = cs;
  params.ch = ch;
  // The tree speeds up the box queries behind FindNearest.
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return Fail("Detour rejected the polygons (too many vertices?)");

  std::shared_ptr<dtNavMesh> mesh(dtAllocNavMesh(), dtFreeNavMesh);
  // DT_TILE_FREE_DATA passes ownership of data to the mesh, but only when init succeeds; on
  // failure it is still ours to free.
  if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return Fail("Detour could not load the tile");
  }
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) return Fail("Detour query init failed");

  // The failure returns all lie above this point; from here on the old mesh is replaced.
  Impl& impl = *_impl;
  impl.query = std::move(query);  // the old query goes before the mesh it points at
  impl.mesh = std::move(mesh);
  impl.settings = settings;
  impl.polygonCount = polyMesh->npolys;
  // The heightfield spans all the ground; the surface is what erosion and carving left of it.
  glm::vec3 surfaceMin{std::numeric_limits<float>::max()};
  // lowest() and not min(), which for float is the smallest positive number and would be wrong for
  // a surface at negative coordinates.
  glm::vec3 surfaceMax{std::numeric_limits<float>::lowest()};
  for (int i = 0; i < detail->nverts; ++i) {
    surfaceMin = glm::min(surfaceMin, ToVec3(&detail->verts[i * 3]));
    surfaceMax = glm::max(surfaceMax, ToVec3(&detail->verts[i * 3]));
  }
  impl.boundsMin = surfaceMin;
  impl.boundsMax = surfaceMax;
  // A new number for each successful bake lets a user of the mesh notice that it was replaced.
  impl.generation = gNextGeneration.fetch_add(1);
  impl.islands = LabelIslands(*impl.mesh);
  // Also discards warnings Recast wrote to the string during a bake that succeeded.
  if (whyNot) whyNot->clear();
  return true;
}

bool NavMesh::IsBaked() const { return _impl && _impl->mesh; }
// The time of the latest attempt, even a failed one, whereas settings() describes the last
// successful bake.
float NavMesh::bakeMilliseconds() const { return _impl ? _impl->bakeMilliseconds : 0.0f; }

const NavBakeSettings& NavMesh::settings() const {
  static const NavBakeSettings kDefaults;
  return _impl ? _impl->settings : kDefaults;
}

int NavMesh::polygonCount() const { return IsBaked() ? _impl->polygonCount : 0; }
glm::vec3 NavMesh::boundsMin() const { return IsBaked() ? _impl->boundsMin : glm::vec3(0.0f); }
glm::vec3 NavMesh::boundsMax() const { return IsBaked() ? _impl->boundsMax : glm::vec3(0.0f); }
std::uint64_t NavMesh::generation() const { return IsBaked() ? _impl->generation : 0; }
std::shared_ptr<dtNavMesh> NavMesh::detourMesh() const { return IsBaked() ? _impl->mesh : nullptr; }

std::optional<glm::vec3> NavMesh::SamplePosition(glm::vec3 source, float maxDistance) const {
  if (!IsBaked()) return std::nullopt;
  const auto nearest = _impl->Nearest(source, maxDistance);
  if (!nearest) return std::nullopt;
  return nearest->point;
}

// The tolerance is a 3D distance, so height counts: a point 1 m above flat ground is off the mesh
// at a tolerance of 0.5.
bool NavMesh::IsOnMesh(glm::vec3 position, float tolerance) const {
  return SamplePosition(position, tolerance).has_value();
}

std::optional<glm::vec3> NavMesh::MoveAlongSurface(glm::vec3 from, glm::vec3 to, float snapDistance) const {
  if (!IsBaked()) return std::nullopt;
  const auto start = _impl->Nearest(from, snapDistance);
  if (!start) return std::nullopt;
  const auto end = navdetour::MoveAlongSurface(*_impl->query, _impl->filter, *start, to);
  if (!end) return std::nullopt;
  return end->point;
}

// Returns nullopt when the way is clear. When no start is found or Detour refuses the ray, the
// result is a hit at distance 0, so callers see a blocked way rather than a free one.
std::optional<NavRaycastHit> NavMesh::Raycast(glm::vec3 from, glm::vec3 to, float snapDistance) const {
  const auto start = IsBaked() ? _impl->Nearest(from, snapDistance) : std::nullopt;
  if (!start) return NavRaycastHit{from, glm::vec3(0.0f), 0.0f};
  float t = 0.0f;
  glm::vec3 normal{0.0f};
  dtPolyRef visited[kMaxRaycastPolys];
  int visitedCount = 0;
  const dtStatus status = _impl->query->raycast(start->ref, Ptr(start->point), Ptr(to), &_impl->filter, &t, Ptr(normal),
                                                visited, &visitedCount, kMaxRaycastPolys);
  if (dtStatusFailed(status) || visitedCount == 0) return NavRaycastHit{start->point, glm::vec3(0.0f), 0.0f};
  // Detour leaves t at FLT_MAX when the ray reaches its end without meeting a wall, so this must
  // be tested before t is used as a fraction.
  if (t == FLT_MAX) return std::nullopt;
  glm::vec3 hit = start->point + (to - start->point) * t;
  // The ray is traced in the xz plane, so the interpolated height may be off the ground; the last
  // polygon visited supplies the real one.
  hit = navdetour::OnSurface(*_impl->query, visited[visitedCount - 1], hit);
  // Distance on the ground plane, without climb: from (0, 0, 0) towards (10, 0, 0) with t = 0.4 it
  // is 4.
  const glm::vec2 walked{hit.x - start->point.x, hit.z - start->point.z};
  return NavRaycastHit{hit, normal, glm::length(walked)};
}

// Finds a corridor of polygons first, then pulls a string through it to get the corners. The
// corners start at the snapped start point, not at `from`; if either end cannot be snapped, the
// path is empty.
NavPath NavMesh::CalculatePath(glm::vec3 from, glm::vec3 to, float snapDistance) const {
  if (!IsBaked()) return {};
  const auto start = _impl->Nearest(from, snapDistance);
  const auto goal = _impl->Nearest(to, snapDistance);
  if (!start || !goal) return {};

  const dtNavMeshQuery& query = *_impl->query;
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int polyCount = 0;
  const dtStatus status = query.findPath(start->ref, goal->ref, Ptr(start->point), Ptr(goal->point), &_impl->filter,
                                         polys.data(), &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return {};

  NavPath path;
  glm::vec3 end = goal->point;
  // The corridor ends elsewhere when the goal cannot be reached or a search limit was hit. The
  // path then leads to the point of its last polygon closest to the goal.
  if (polys[static_cast<std::size_t>(polyCount - 1)] != goal->ref) {
    path.status = NavPathStatus::Partial;
    bool overPoly = false;
    query.closestPointOnPoly(polys[static_cast<std::size_t>(polyCount - 1)], Ptr(goal->point), Ptr(end), &overPoly);
  } else {
    path.status = NavPathStatus::Complete;
  }

  // Room for the start, the end and one corner per polygon.
  const int maxCorners = polyCount + 2;
  std::vector<float> corners(static_cast<std::size_t>(maxCorners) * 3);
  std::vector<unsigned char> flags(static_cast<std::size_t>(maxCorners));
  std::vector<dtPolyRef> cornerPolys(static_cast<std::size_t>(maxCorners));
  int cornerCount = 0;
  if (dtStatusFailed(query.findStraightPath(Ptr(start->point), Ptr(end), polys.data(), polyCount, corners.data(),
                                            flags.data(), cornerPolys.data(), &cornerCount, maxCorners)))
    return {};
  for (int i = 0; i < cornerCount; ++i) path.corners.push_back(ToVec3(&corners[static_cast<std::size_t>(i) * 3]));
  return path;
}

// Two positions with the same number are joined by shared polygon edges, which is cheaper to test
// than a path search. The numbers are assigned anew by each bake, so they must not be kept across
// one.
std::optional<int> NavMesh::IslandOf(glm::vec3 position, float maxDistance) const {
  if (!IsBaked()) return std::nullopt;
  const auto nearest = _impl->Nearest(position, maxDistance);
  if (!nearest) return std::nullopt;
  // The ref also encodes tile and salt; only the polygon index matches the island table.
  const unsigned int index = _impl->mesh->decodePolyIdPoly(nearest->ref);
  if (index >= _impl->islands.size()) return std::nullopt;
  return _impl->islands[index];
}

// A flat list in which three consecutive points form one triangle, taken from the detail mesh so
// that it follows the ground height more closely than the polygons do.
std::vector<glm::vec3> NavMesh::SurfaceTriangles() const {
  std::vector<glm::vec3> triangles;
  if (!IsBaked()) return triangles;
  const dtNavMesh& mesh = *_impl->mesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (tile == nullptr || tile->header == nullptr) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& pd = tile->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        // Detail triangles take four bytes each: three vertex indices and one byte of edge flags.
        const unsigned char* tri = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        for (int k = 0; k < 3; ++k) {
          // Indices below vertCount name the polygon's own corners, higher ones its extra detail
          // vertices. In a polygon with 4 corners, index 5 is the detail vertex at vertBase + 1.
          const float* v = tri[k] < poly.vertCount ? &tile->verts[poly.verts[tri[k]] * 3]
                                                   : &tile->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
          triangles.push_back(ToVec3(v));
        }
      }
    }
  }
  return triangles;
}

}  // namespace engine

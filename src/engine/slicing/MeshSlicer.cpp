#include "engine/slicing/MeshSlicer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/slicing/PolygonTriangulator.h"

namespace engine {
namespace {

// Distances are relative to the mesh's bounding diagonal so a ring and an arena cut alike.
constexpr double kOnPlaneFraction = 1e-6;
constexpr double kWeldFraction = 1e-5;
constexpr int kNotOnPlane = -1;

using Index = std::uint32_t;

bool LexLess(const glm::vec3& a, const glm::vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// Merges points on the cut plane that are closer than the tolerance and keeps their 2D
// coordinates in a frame (u, v) with u x v = the plane normal.
class PlaneWelder {
 public:
  PlaneWelder(const Plane& plane, double tolerance)
      : _origin(plane.point), _tolerance(tolerance), _cellSize(tolerance * 2.0) {
    const glm::dvec3 n(plane.normal);
    const glm::dvec3 helper = std::abs(n.x) < 0.9 ? glm::dvec3(1.0, 0.0, 0.0) : glm::dvec3(0.0, 1.0, 0.0);
    _u = glm::normalize(glm::cross(helper, n));
    _v = glm::cross(n, _u);
  }

  // The same position always gets the same point, even after a later point landed closer to it;
  // otherwise two faces sharing a cut edge could end up on different points and break the rim.
  int Weld(const glm::vec3& position) {
    const ExactKey exact{std::bit_cast<std::uint32_t>(position.x), std::bit_cast<std::uint32_t>(position.y),
                         std::bit_cast<std::uint32_t>(position.z)};
    const auto [seen, added] = _exact.try_emplace(exact, 0);
    if (added) seen->second = Nearby(position);
    return seen->second;
  }

  [[nodiscard]] const glm::dvec2& Point(int id) const { return _points[static_cast<std::size_t>(id)]; }
  [[nodiscard]] const glm::vec3& Position(int id) const { return _positions[static_cast<std::size_t>(id)]; }

 private:
  struct ExactKey {
    std::uint32_t x, y, z;
    bool operator==(const ExactKey&) const = default;
  };
  struct ExactHash {
    std::size_t operator()(const ExactKey& k) const {
      const std::uint64_t xy = static_cast<std::uint64_t>(k.x) << 32 | k.y;
      return std::hash<std::uint64_t>{}(xy ^ (static_cast<std::uint64_t>(k.z) * 0x9e3779b97f4a7c15ull));
    }
  };

  // The first point within tolerance, or a new one.
  int Nearby(const glm::vec3& position) {
    const glm::dvec3 offset = glm::dvec3(position) - _origin;
    const glm::dvec2 p(glm::dot(offset, _u), glm::dot(offset, _v));
    const auto cx = static_cast<std::int64_t>(std::floor(p.x / _cellSize));
    const auto cy = static_cast<std::int64_t>(std::floor(p.y / _cellSize));
    const double tolerance2 = _tolerance * _tolerance;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = _cells.find(Key(cx + dx, cy + dy));
        if (found == _cells.end()) continue;
        for (int id : found->second) {
          const glm::dvec2 d = _points[static_cast<std::size_t>(id)] - p;
          if (glm::dot(d, d) <= tolerance2) return id;
        }
      }
    }
    const int id = static_cast<int>(_points.size());
    _points.push_back(p);
    _positions.push_back(position);
    _cells[Key(cx, cy)].push_back(id);
    return id;
  }

  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xffffffffu);
  }

  glm::dvec3 _origin;
  glm::dvec3 _u{1.0, 0.0, 0.0};
  glm::dvec3 _v{0.0, 0.0, 1.0};
  double _tolerance;
  double _cellSize;
  std::unordered_map<std::uint64_t, std::vector<int>> _cells;
  std::unordered_map<ExactKey, int, ExactHash> _exact;
  std::vector<glm::dvec2> _points;
  std::vector<glm::vec3> _positions;
};

// One output piece under construction.
struct Piece {
  Mesh mesh;
  std::vector<int> weldOf;  // per output vertex: its welded point on the plane, or kNotOnPlane
  std::vector<Index> fromSource;  // source vertex -> output vertex + 1, 0 while unused

  Index AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec4& color, int weld) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.colors.push_back(color);
    weldOf.push_back(weld);
    return static_cast<Index>(mesh.positions.size() - 1);
  }

  void AddTriangle(Index a, Index b, Index c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
};

// A directed edge on the cut plane between welded points.
struct CapEdge {
  int from;
  int to;
};

bool PolygonContains(const std::vector<glm::dvec2>& ring, const glm::dvec2& p) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const glm::dvec2& a = ring[i];
    const glm::dvec2& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

class SliceJob {
 public:
  SliceJob(const Mesh& mesh, const Plane& plane, const glm::vec4& capColor)
      : _mesh(mesh), _plane(plane), _capColor(capColor) {}

  std::optional<SliceResult> Run() {
    const std::size_t vertexCount = _mesh.positions.size();
    if (vertexCount == 0 || _mesh.indices.size() < 3) return std::nullopt;
    const float normalLength = glm::length(_plane.normal);
    if (!(normalLength > 0.0f) || !std::isfinite(normalLength)) return std::nullopt;
    _plane.normal /= normalLength;

    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& p : _mesh.positions) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const double size = glm::length(glm::dvec3(hi) - glm::dvec3(lo));
    if (!(size > 0.0) || !std::isfinite(size)) return std::nullopt;

    ClassifyVertices(size * kOnPlaneFraction);
    if (!SpansBothSides()) return std::nullopt;
    PrepareAttributes();

    _welder.emplace(_plane, size * kWeldFraction);
    for (Piece* piece : {&_upper, &_lower}) {
      piece->fromSource.assign(vertexCount, 0);
      piece->mesh.positions.reserve(vertexCount);
      piece->mesh.normals.reserve(vertexCount);
      piece->mesh.colors.reserve(vertexCount);
      piece->weldOf.reserve(vertexCount);
      piece->mesh.indices.reserve(_mesh.indices.size());
    }
    _sourceWeld.assign(vertexCount, kNotOnPlane - 1);

    for (std::size_t t = 0; t + 2 < _mesh.indices.size(); t += 3) SplitTriangle(&_mesh.indices[t]);
    if (_upper.mesh.indices.empty() || _lower.mesh.indices.empty()) return std::nullopt;

    AddCap(_upper, true);
    AddCap(_lower, false);
    return SliceResult{std::move(_upper.mesh), std::move(_lower.mesh)};
  }

 private:
  struct CutPair {
    Index upper;
    Index lower;
  };

  // A triangle corner: a source vertex, or a point where an edge crosses the plane.
  struct Corner {
    bool cut = false;
    Index source = 0;
    CutPair cutIndices{};
  };

  void ClassifyVertices(double onPlane) {
    const glm::dvec3 n(_plane.normal);
    const glm::dvec3 origin(_plane.point);
    _distance.resize(_mesh.positions.size());
    _side.resize(_mesh.positions.size());
    for (std::size_t i = 0; i < _mesh.positions.size(); ++i) {
      const double d = glm::dot(n, glm::dvec3(_mesh.positions[i]) - origin);
      _side[i] = static_cast<std::int8_t>(d > onPlane ? 1 : (d < -onPlane ? -1 : 0));
      _distance[i] = _side[i] == 0 ? 0.0 : d;
    }
  }

  [[nodiscard]] bool ValidTriangle(const Index* tri) const {
    const std::size_t n = _mesh.positions.size();
    return tri[0] < n && tri[1] < n && tri[2] < n && tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2];
  }

  // Only vertices that triangles use count: stray vertices must not make a miss look like a cut.
  [[nodiscard]] bool SpansBothSides() const {
    bool above = false;
    bool below = false;
    for (std::size_t t = 0; t + 2 < _mesh.indices.size() && !(above && below); t += 3) {
      const Index* tri = &_mesh.indices[t];
      if (!ValidTriangle(tri)) continue;
      for (int k = 0; k < 3; ++k) {
        above = above || _side[tri[k]] > 0;
        below = below || _side[tri[k]] < 0;
      }
    }
    return above && below;
  }

  void PrepareAttributes() {
    const std::size_t n = _mesh.positions.size();
    if (_mesh.normals.size() == n) {
      _normals = _mesh.normals.data();
    } else {
      _computedNormals.assign(n, glm::vec3(0.0f));
      for (std::size_t t = 0; t + 2 < _mesh.indices.size(); t += 3) {
        const Index* tri = &_mesh.indices[t];
        if (!ValidTriangle(tri)) continue;
        // Unnormalised cross products weight each face by its area.
        const glm::vec3 face = glm::cross(_mesh.positions[tri[1]] - _mesh.positions[tri[0]],
                                          _mesh.positions[tri[2]] - _mesh.positions[tri[0]]);
        for (int k = 0; k < 3; ++k) _computedNormals[tri[k]] += face;
      }
      for (glm::vec3& normal : _computedNormals) normal = SafeNormalize(normal, _plane.normal);
      _normals = _computedNormals.data();
    }
    if (_mesh.colors.size() == n) {
      _colors = _mesh.colors.data();
    } else {
      _computedColors.assign(n, glm::vec4(1.0f));
      _colors = _computedColors.data();
    }
  }

  static glm::vec3 SafeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
    const float length = glm::length(v);
    return length > 0.0f && std::isfinite(length) ? v / length : fallback;
  }

  int SourceWeld(Index i) {
    if (_side[i] != 0) return kNotOnPlane;
    if (_sourceWeld[i] < kNotOnPlane) _sourceWeld[i] = _welder->Weld(_mesh.positions[i]);
    return _sourceWeld[i];
  }

  // Points on the plane take their welded position, so rims and caps meet bit for bit.
  Index FromSource(Piece& piece, Index i) {
    Index& slot = piece.fromSource[i];
    if (slot == 0) {
      const int weld = SourceWeld(i);
      const glm::vec3& position = weld == kNotOnPlane ? _mesh.positions[i] : _welder->Position(weld);
      slot = piece.AddVertex(position, _normals[i], _colors[i], weld) + 1;
    }
    return slot - 1;
  }

  // The point where edge i-j crosses the plane, shared by every triangle using this edge. The
  // endpoints are put in position order first so that faces with their own copies of the
  // vertices (flat shading) compute bit-identical points.
  CutPair Cut(Index i, Index j) {
    const std::uint64_t key = (static_cast<std::uint64_t>(std::min(i, j)) << 32) | std::max(i, j);
    const auto found = _cuts.find(key);
    if (found != _cuts.end()) return found->second;

    const glm::vec3& pi = _mesh.positions[i];
    const glm::vec3& pj = _mesh.positions[j];
    if (LexLess(pj, pi) || (pj == pi && j < i)) std::swap(i, j);
    const double t = _distance[i] / (_distance[i] - _distance[j]);
    const glm::dvec3 a(_mesh.positions[i]);
    const glm::vec3 position(a + (glm::dvec3(_mesh.positions[j]) - a) * t);
    const auto tf = static_cast<float>(t);
    const glm::vec3 normal = SafeNormalize(glm::mix(_normals[i], _normals[j], tf), _normals[i]);
    const glm::vec4 color = glm::mix(_colors[i], _colors[j], tf);
    const int weld = _welder->Weld(position);
    const glm::vec3& welded = _welder->Position(weld);
    const CutPair pair{_upper.AddVertex(welded, normal, color, weld),
                       _lower.AddVertex(welded, normal, color, weld)};
    _cuts.emplace(key, pair);
    return pair;
  }

  Corner Source(Index i) const { return Corner{false, i, {}}; }
  Corner Crossing(Index i, Index j) { return Corner{true, 0, Cut(i, j)}; }

  void Emit(int side, const Corner& a, const Corner& b, const Corner& c) {
    Piece& piece = side > 0 ? _upper : _lower;
    auto resolve = [&](const Corner& corner) {
      if (corner.cut) return side > 0 ? corner.cutIndices.upper : corner.cutIndices.lower;
      return FromSource(piece, corner.source);
    };
    const Index ia = resolve(a);
    const Index ib = resolve(b);
    const Index ic = resolve(c);
    piece.AddTriangle(ia, ib, ic);
  }

  void SplitTriangle(const Index* tri) {
    if (!ValidTriangle(tri)) return;
    const glm::vec3& p0 = _mesh.positions[tri[0]];
    const glm::vec3& p1 = _mesh.positions[tri[1]];
    const glm::vec3& p2 = _mesh.positions[tri[2]];
    if (p0 == p1 || p1 == p2 || p0 == p2) return;  // collapsed: its edges cancel out anyway

    const int s[3] = {_side[tri[0]], _side[tri[1]], _side[tri[2]]};
    const int above = (s[0] > 0) + (s[1] > 0) + (s[2] > 0);
    const int below = (s[0] < 0) + (s[1] < 0) + (s[2] < 0);

    if (above == 0 && below == 0) {
      // Lying in the plane: it bounds the piece on its back side.
      const float facing = glm::dot(glm::cross(p1 - p0, p2 - p0), _plane.normal);
      if (facing != 0.0f) Emit(facing < 0.0f ? 1 : -1, Source(tri[0]), Source(tri[1]), Source(tri[2]));
      return;
    }
    if (below == 0 || above == 0) {
      Emit(below == 0 ? 1 : -1, Source(tri[0]), Source(tri[1]), Source(tri[2]));
      return;
    }

    // Rotations keep the winding.
    if (above + below == 2) {
      // One corner on the plane, the other two on opposite sides.
      int k = 0;
      while (s[k] != 0) ++k;
      const Index z = tri[k];
      const Index a = tri[(k + 1) % 3];
      const Index b = tri[(k + 2) % 3];
      const Corner m = Crossing(a, b);
      Emit(s[(k + 1) % 3], Source(z), Source(a), m);
      Emit(s[(k + 2) % 3], Source(z), m, Source(b));
      return;
    }

    // One corner alone on its side: a small triangle there and a quad on the other side.
    int k = 0;
    while (s[k] == s[(k + 1) % 3] || s[k] == s[(k + 2) % 3]) ++k;
    const Index l = tri[k];
    const Index a = tri[(k + 1) % 3];
    const Index b = tri[(k + 2) % 3];
    const Corner la = Crossing(l, a);
    const Corner bl = Crossing(b, l);
    Emit(s[k], Source(l), la, bl);
    const int other = -s[k];
    // Split the quad la-a-b-bl along its shorter diagonal.
    const Piece& piece = other > 0 ? _upper : _lower;
    const glm::vec3& pla = piece.mesh.positions[other > 0 ? la.cutIndices.upper : la.cutIndices.lower];
    const glm::vec3& pbl = piece.mesh.positions[other > 0 ? bl.cutIndices.upper : bl.cutIndices.lower];
    const glm::vec3 laToB = _mesh.positions[b] - pla;
    const glm::vec3 aToBl = pbl - _mesh.positions[a];
    if (glm::dot(laToB, laToB) <= glm::dot(aToBl, aToBl)) {
      Emit(other, la, Source(a), Source(b));
      Emit(other, la, Source(b), bl);
    } else {
      Emit(other, la, Source(a), bl);
      Emit(other, Source(a), Source(b), bl);
    }
  }

  // The piece's open rim on the plane: on-plane edges whose opposite edge is not in the piece.
  // Returned reversed, as the cap must run them.
  static std::vector<CapEdge> OpenRim(const Piece& piece) {
    std::vector<std::pair<std::uint64_t, int>> edges;
    const auto& indices = piece.mesh.indices;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      for (int k = 0; k < 3; ++k) {
        const int wa = piece.weldOf[indices[t + static_cast<std::size_t>(k)]];
        const int wb = piece.weldOf[indices[t + static_cast<std::size_t>((k + 1) % 3)]];
        if (wa < 0 || wb < 0 || wa == wb) continue;
        const auto lo = static_cast<std::uint64_t>(std::min(wa, wb));
        const auto hi = static_cast<std::uint64_t>(std::max(wa, wb));
        edges.emplace_back((lo << 32) | hi, wa < wb ? 1 : -1);
      }
    }
    std::sort(edges.begin(), edges.end());
    std::vector<CapEdge> rim;
    for (std::size_t i = 0; i < edges.size();) {
      std::size_t j = i;
      int net = 0;
      for (; j < edges.size() && edges[j].first == edges[i].first; ++j) net += edges[j].second;
      const auto lo = static_cast<int>(edges[i].first >> 32);
      const auto hi = static_cast<int>(edges[i].first & 0xffffffffu);
      // The piece runs lo->hi `net` times more than back; the cap runs it the other way.
      for (; net > 0; --net) rim.push_back({hi, lo});
      for (; net < 0; ++net) rim.push_back({lo, hi});
      i = j;
    }
    return rim;
  }

  // Chains rim edges into closed loops. Where several edges leave one point (parts touching at a
  // vertex) the sharpest left turn wins, which keeps each loop around one patch of solid.
  std::vector<std::vector<int>> ChainLoops(const std::vector<CapEdge>& rim, bool mirrored) const {
    std::unordered_map<int, std::vector<std::size_t>> outgoing;
    for (std::size_t e = 0; e < rim.size(); ++e) outgoing[rim[e].from].push_back(e);
    std::vector<char> used(rim.size(), 0);
    std::vector<std::vector<int>> loops;
    for (std::size_t first = 0; first < rim.size(); ++first) {
      if (used[first] != 0) continue;
      used[first] = 1;
      std::vector<int> loop{rim[first].from};
      const int start = rim[first].from;
      int current = rim[first].to;
      glm::dvec2 heading = Point2(current, mirrored) - Point2(start, mirrored);
      bool closed = true;
      while (current != start) {
        loop.push_back(current);
        std::size_t best = rim.size();
        double bestTurn = -std::numeric_limits<double>::infinity();
        for (std::size_t e : outgoing[current]) {
          if (used[e] != 0) continue;
          const glm::dvec2 d = Point2(rim[e].to, mirrored) - Point2(current, mirrored);
          const double cross = heading.x * d.y - heading.y * d.x;
          const double dot = glm::dot(heading, d);
          // Going straight back is the last resort, not the sharpest left turn.
          const double turn = (cross == 0.0 && dot < 0.0) ? -std::numbers::pi : std::atan2(cross, dot);
          if (turn > bestTurn) {
            bestTurn = turn;
            best = e;
          }
        }
        if (best == rim.size()) {
          closed = false;  // an open seam (the input had a hole here): nothing to cap
          break;
        }
        used[best] = 1;
        heading = Point2(rim[best].to, mirrored) - Point2(current, mirrored);
        current = rim[best].to;
      }
      if (closed && loop.size() >= 3) loops.push_back(std::move(loop));
    }
    return loops;
  }

  // 2D point in the cap's own frame, where counter-clockwise faces out of the piece.
  [[nodiscard]] glm::dvec2 Point2(int id, bool mirrored) const {
    const glm::dvec2& p = _welder->Point(id);
    return mirrored ? glm::dvec2(p.x, -p.y) : p;
  }

  void AddCap(Piece& piece, bool upper) {
    const std::vector<CapEdge> rim = OpenRim(piece);
    if (rim.empty()) return;
    // The welder's frame faces along the plane normal; the upper cap faces the other way.
    const bool mirrored = upper;
    const std::vector<std::vector<int>> loops = ChainLoops(rim, mirrored);

    struct Ring {
      std::vector<int> ids;
      std::vector<glm::dvec2> points;
      double area = 0.0;
      glm::dvec2 lo{0.0};
      glm::dvec2 hi{0.0};
    };
    std::vector<Ring> outlines;
    std::vector<Ring> holes;
    for (const std::vector<int>& loop : loops) {
      Ring ring;
      ring.ids = loop;
      ring.points.reserve(loop.size());
      for (int id : loop) ring.points.push_back(Point2(id, mirrored));
      ring.area = PolygonTriangulator::SignedArea(ring.points);
      ring.lo = ring.hi = ring.points.front();
      for (const glm::dvec2& p : ring.points) {
        ring.lo = glm::min(ring.lo, p);
        ring.hi = glm::max(ring.hi, p);
      }
      // Counter-clockwise loops bound solid; clockwise ones are holes in whichever loop holds them.
      if (ring.area > 0.0) outlines.push_back(std::move(ring));
      else if (ring.area < 0.0) holes.push_back(std::move(ring));
    }

    std::vector<std::vector<std::size_t>> holesOf(outlines.size());
    for (std::size_t h = 0; h < holes.size(); ++h) {
      const Ring& hole = holes[h];
      std::size_t owner = outlines.size();
      for (std::size_t o = 0; o < outlines.size(); ++o) {
        const Ring& outline = outlines[o];
        if (hole.lo.x < outline.lo.x || hole.lo.y < outline.lo.y || hole.hi.x > outline.hi.x ||
            hole.hi.y > outline.hi.y)
          continue;
        // Most corners inside: a hole may touch its outline at a point or two.
        std::size_t inside = 0;
        for (const glm::dvec2& p : hole.points) inside += PolygonContains(outline.points, p) ? 1 : 0;
        if (inside * 2 < hole.points.size()) continue;
        if (owner == outlines.size() || outline.area < outlines[owner].area) owner = o;
      }
      // A hole in nothing comes from overlapping parts; leaving it out still closes them.
      if (owner < outlines.size()) holesOf[owner].push_back(h);
    }

    const glm::vec3 normal = upper ? -_plane.normal : _plane.normal;
    std::unordered_map<int, Index> capVertex;
    auto vertexFor = [&](int id) {
      const auto [it, added] = capVertex.try_emplace(id, 0);
      if (added) it->second = piece.AddVertex(_welder->Position(id), normal, _capColor, kNotOnPlane);
      return it->second;
    };

    std::vector<std::vector<glm::dvec2>> holePoints;
    std::vector<int> ids;
    for (std::size_t o = 0; o < outlines.size(); ++o) {
      holePoints.clear();
      ids = outlines[o].ids;
      for (std::size_t h : holesOf[o]) {
        holePoints.push_back(holes[h].points);
        ids.insert(ids.end(), holes[h].ids.begin(), holes[h].ids.end());
      }
      const std::vector<Index> triangles = PolygonTriangulator::Triangulate(outlines[o].points, holePoints);
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Index a = vertexFor(ids[triangles[t]]);
        const Index b = vertexFor(ids[triangles[t + 1]]);
        const Index c = vertexFor(ids[triangles[t + 2]]);
        piece.AddTriangle(a, b, c);
      }
    }
  }

  const Mesh& _mesh;
  Plane _plane;
  glm::vec4 _capColor;

  std::vector<double> _distance;
  std::vector<std::int8_t> _side;
  const glm::vec3* _normals = nullptr;
  const glm::vec4* _colors = nullptr;
  std::vector<glm::vec3> _computedNormals;
  std::vector<glm::vec4> _computedColors;

  std::optional<PlaneWelder> _welder;
  std::vector<int> _sourceWeld;  // below kNotOnPlane while not looked up yet
  std::unordered_map<std::uint64_t, CutPair> _cuts;
  Piece _upper;
  Piece _lower;
};

bool PiecesConsistent(const Mesh& mesh) {
  const std::size_t n = mesh.positions.size();
  if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) return false;
  if (mesh.normals.size() != n || mesh.colors.size() != n) return false;
  return std::all_of(mesh.indices.begin(), mesh.indices.end(), [n](Index i) { return i < n; });
}

}  // namespace

bool SliceResult::Valid() const { return PiecesConsistent(upper) && PiecesConsistent(lower); }

std::optional<SliceResult> MeshSlicer::Slice(const Mesh& mesh, const Plane& plane, const glm::vec4& capColor) {
  return SliceJob(mesh, plane, capColor).Run();
}

}  // namespace engine

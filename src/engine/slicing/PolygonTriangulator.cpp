#include "engine/slicing/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace engine {
namespace {

// The ring lives in a circular doubly linked list so ears can be cut off in O(1). Nodes sit in a
// deque, whose addresses stay put as bridges and splits append duplicates of existing points.
struct Node {
  std::uint32_t index = 0;
  double x = 0.0;
  double y = 0.0;
  Node* prev = nullptr;
  Node* next = nullptr;
};

// Twice the signed area of p-q-r: positive for a left (counter-clockwise) turn.
double Cross(const Node* p, const Node* q, const Node* r) {
  return (q->x - p->x) * (r->y - p->y) - (q->y - p->y) * (r->x - p->x);
}

bool SamePoint(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

int Sign(double v) { return (v > 0.0) - (v < 0.0); }

// Inclusive test for a counter-clockwise triangle a-b-c.
bool PointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
  return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
         (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

// q lies on segment p-r, given the three are collinear.
bool OnSegment(const Node* p, const Node* q, const Node* r) {
  return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
         q->y >= std::min(p->y, r->y);
}

bool SegmentsIntersect(const Node* p1, const Node* q1, const Node* p2, const Node* q2) {
  const int o1 = Sign(Cross(p1, q1, p2));
  const int o2 = Sign(Cross(p1, q1, q2));
  const int o3 = Sign(Cross(p2, q2, p1));
  const int o4 = Sign(Cross(p2, q2, q1));
  if (o1 != o2 && o3 != o4) return true;
  if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
  if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
  if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
  if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
  return false;
}

// Does the diagonal a-b leave a into the polygon's inside?
bool LocallyInside(const Node* a, const Node* b) {
  if (Cross(a->prev, a, a->next) > 0.0) return Cross(a, b, a->next) <= 0.0 && Cross(a, a->prev, b) <= 0.0;
  return Cross(a, b, a->prev) > 0.0 || Cross(a, a->next, b) > 0.0;
}

bool MiddleInside(const Node* a, const Node* b) {
  const double px = (a->x + b->x) * 0.5;
  const double py = (a->y + b->y) * 0.5;
  bool inside = false;
  const Node* p = a;
  do {
    if ((p->y > py) != (p->next->y > py) && p->next->y != p->y &&
        px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)
      inside = !inside;
    p = p->next;
  } while (p != a);
  return inside;
}

bool DiagonalCrossesRing(const Node* a, const Node* b) {
  const Node* p = a;
  do {
    if (p->index != a->index && p->next->index != a->index && p->index != b->index && p->next->index != b->index &&
        SegmentsIntersect(p, p->next, a, b))
      return true;
    p = p->next;
  } while (p != a);
  return false;
}

// Used to break ties between two bridge candidates at the same point.
bool SectorContainsSector(const Node* m, const Node* p) {
  return Cross(m->prev, m, p->prev) > 0.0 && Cross(p->next, m, m->next) > 0.0;
}

void Unlink(Node* p) {
  p->next->prev = p->prev;
  p->prev->next = p->next;
}

class EarClipper {
 public:
  explicit EarClipper(std::vector<std::uint32_t>& out) : _out(out) {}

  // Builds a ring with the wanted winding; returns any node, or null for an empty ring.
  Node* Link(std::span<const glm::dvec2> points, std::uint32_t firstIndex, bool counterClockwise) {
    Node* last = nullptr;
    const bool keepOrder = (PolygonTriangulator::SignedArea(points) > 0.0) == counterClockwise;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::size_t i = keepOrder ? k : points.size() - 1 - k;
      last = Insert(firstIndex + static_cast<std::uint32_t>(i), points[i], last);
    }
    if (last != nullptr && last->next != last && SamePoint(last, last->next)) {
      Node* next = last->next;
      Unlink(last);
      last = next;
    }
    return last;
  }

  // Drops repeated points and zero-width spikes; with `dropCollinear` also points in the middle
  // of a straight run. Those are kept by default: the surface around the cap has an edge ending
  // there, and skipping the point would leave a crack in the closed piece.
  Node* Filter(Node* start, Node* end, bool dropCollinear) {
    if (start == nullptr) return start;
    if (end == nullptr) end = start;
    Node* p = start;
    bool again = false;
    do {
      again = false;
      const double turn = Cross(p->prev, p, p->next);
      const bool backtracks = turn == 0.0 && (p->x - p->prev->x) * (p->next->x - p->x) +
                                                     (p->y - p->prev->y) * (p->next->y - p->y) <=
                                                 0.0;
      if (SamePoint(p, p->next) || (turn == 0.0 && (dropCollinear || backtracks))) {
        Unlink(p);
        p = end = p->prev;
        if (p == p->next) break;
        again = true;
      } else {
        p = p->next;
      }
    } while (again || p != end);
    return end;
  }

  Node* EliminateHoles(std::vector<Node*> holes, Node* outer) {
    for (Node*& hole : holes) hole = Leftmost(hole);
    std::sort(holes.begin(), holes.end(), [](const Node* a, const Node* b) {
      return a->x != b->x ? a->x < b->x : a->y < b->y;
    });
    for (Node* hole : holes) outer = EliminateHole(hole, outer);
    return outer;
  }

  // Cuts ears; when none is found it cleans up the ring, then untangles small self-crossings,
  // then splits the ring in two along a valid diagonal.
  void Clip(Node* ear, int pass) {
    if (ear == nullptr) return;
    Node* stop = ear;
    while (ear->prev != ear->next) {
      Node* prev = ear->prev;
      Node* next = ear->next;
      if (IsEar(ear)) {
        Emit(prev, ear, next);
        Unlink(ear);
        // Skipping a vertex after each cut leaves fewer slivers.
        ear = next->next;
        stop = next->next;
        continue;
      }
      ear = next;
      if (ear == stop) {
        if (pass == 0) {
          Clip(Filter(ear, nullptr, true), 1);
        } else if (pass == 1) {
          Clip(CureLocalIntersections(Filter(ear, nullptr, true)), 2);
        } else {
          SplitAndClip(ear);
        }
        break;
      }
    }
  }

 private:
  Node* Insert(std::uint32_t index, const glm::dvec2& point, Node* last) {
    _nodes.push_back(Node{index, point.x, point.y});
    Node* node = &_nodes.back();
    if (last == nullptr) {
      node->prev = node;
      node->next = node;
    } else {
      node->next = last->next;
      node->prev = last;
      last->next->prev = node;
      last->next = node;
    }
    return node;
  }

  // Joins a and b with two new edges, making two rings; returns the copy of b in the second one.
  Node* Split(Node* a, Node* b) {
    Node* a2 = &_nodes.emplace_back(Node{a->index, a->x, a->y});
    Node* b2 = &_nodes.emplace_back(Node{b->index, b->x, b->y});
    Node* an = a->next;
    Node* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
  }

  void Emit(const Node* a, const Node* b, const Node* c) { _out.insert(_out.end(), {a->index, b->index, c->index}); }

  bool IsEar(const Node* ear) const {
    const Node* a = ear->prev;
    const Node* b = ear;
    const Node* c = ear->next;
    if (Cross(a, b, c) <= 0.0) return false;  // reflex or flat
    const double minX = std::min({a->x, b->x, c->x});
    const double minY = std::min({a->y, b->y, c->y});
    const double maxX = std::max({a->x, b->x, c->x});
    const double maxY = std::max({a->y, b->y, c->y});
    for (const Node* p = c->next; p != a; p = p->next) {
      if (p->x < minX || p->x > maxX || p->y < minY || p->y > maxY) continue;
      // Only a reflex point can sit inside an ear; copies of a come from bridges and pinches.
      if (!SamePoint(p, a) && PointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) &&
          Cross(p->prev, p, p->next) <= 0.0)
        return false;
    }
    return true;
  }

  Node* CureLocalIntersections(Node* start) {
    if (start == nullptr) return start;
    Node* p = start;
    do {
      Node* a = p->prev;
      Node* b = p->next->next;
      if (!SamePoint(a, b) && SegmentsIntersect(a, p, p->next, b) && LocallyInside(a, b) && LocallyInside(b, a)) {
        Emit(a, p, b);
        Unlink(p);
        Unlink(p->next);
        p = start = b;
      }
      p = p->next;
    } while (p != start && p->next != p);
    return Filter(p, nullptr, true);
  }

  bool IsValidDiagonal(const Node* a, const Node* b) const {
    if (a->next->index == b->index || a->prev->index == b->index || DiagonalCrossesRing(a, b)) return false;
    if (LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b) &&
        (Cross(a->prev, a, b->prev) != 0.0 || Cross(a, b->prev, b) != 0.0))
      return true;
    // Two copies of one point, both reflex: a pinch that can be separated.
    return SamePoint(a, b) && Cross(a->prev, a, a->next) < 0.0 && Cross(b->prev, b, b->next) < 0.0;
  }

  void SplitAndClip(Node* start) {
    Node* a = start;
    do {
      Node* b = a->next->next;
      while (b != a->prev) {
        if (a->index != b->index && IsValidDiagonal(a, b)) {
          Node* c = Split(a, b);
          a = Filter(a, a->next, false);
          c = Filter(c, c->next, false);
          Clip(a, 0);
          Clip(c, 0);
          return;
        }
        b = b->next;
      }
      a = a->next;
    } while (a != start);
  }

  static Node* Leftmost(Node* start) {
    Node* p = start;
    Node* leftmost = start;
    do {
      if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y)) leftmost = p;
      p = p->next;
    } while (p != start);
    return leftmost;
  }

  Node* EliminateHole(Node* hole, Node* outer) {
    Node* bridge = FindHoleBridge(hole, outer);
    if (bridge == nullptr) return outer;
    Node* bridgeReverse = Split(bridge, hole);
    Filter(bridgeReverse, bridgeReverse->next, false);
    return Filter(bridge, bridge->next, false);
  }

  // Finds an outline point that the hole's leftmost point can see (David Eberly's method): cast
  // a ray to the left, take the nearest edge hit, then the best visible point near it.
  static Node* FindHoleBridge(Node* hole, Node* outer) {
    const double hx = hole->x;
    const double hy = hole->y;
    double qx = -std::numeric_limits<double>::infinity();
    Node* m = nullptr;
    Node* p = outer;
    if (SamePoint(hole, p)) return p;
    do {
      if (SamePoint(hole, p->next)) return p->next;
      if (hy <= p->y && hy >= p->next->y && p->next->y != p->y) {
        const double x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
        if (x <= hx && x > qx) {
          qx = x;
          m = p->x < p->next->x ? p : p->next;
          if (x == hx) return m;  // the hole touches this edge
        }
      }
      p = p->next;
    } while (p != outer);
    if (m == nullptr) return nullptr;

    Node* stop = m;
    const double mx = m->x;
    const double my = m->y;
    double tanMin = std::numeric_limits<double>::infinity();
    p = m;
    do {
      if (hx >= p->x && p->x >= mx && hx != p->x &&
          PointInTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p->x, p->y)) {
        const double tan = std::abs(hy - p->y) / (hx - p->x);
        if (LocallyInside(p, hole) &&
            (tan < tanMin || (tan == tanMin && (p->x > m->x || (p->x == m->x && SectorContainsSector(m, p)))))) {
          m = p;
          tanMin = tan;
        }
      }
      p = p->next;
    } while (p != stop);
    return m;
  }

  std::vector<std::uint32_t>& _out;
  std::deque<Node> _nodes;
};

}  // namespace

double PolygonTriangulator::SignedArea(std::span<const glm::dvec2> ring) {
  double twice = 0.0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    twice += (ring[j].x - ring[i].x) * (ring[i].y + ring[j].y);
  return twice * 0.5;
}

std::vector<std::uint32_t> PolygonTriangulator::Triangulate(std::span<const glm::dvec2> outer,
                                                             std::span<const std::vector<glm::dvec2>> holes) {
  std::vector<std::uint32_t> triangles;
  if (outer.size() < 3) return triangles;
  std::size_t total = outer.size();
  for (const auto& hole : holes) total += hole.size();
  triangles.reserve((total + 2 * holes.size()) * 3);

  EarClipper clipper(triangles);
  Node* ring = clipper.Filter(clipper.Link(outer, 0, true), nullptr, false);
  if (ring == nullptr || ring->next == ring->prev) return triangles;

  std::vector<Node*> holeRings;
  auto offset = static_cast<std::uint32_t>(outer.size());
  for (const auto& hole : holes) {
    Node* h = hole.size() >= 3 ? clipper.Filter(clipper.Link(hole, offset, false), nullptr, false) : nullptr;
    if (h != nullptr && h->next != h->prev) holeRings.push_back(h);
    offset += static_cast<std::uint32_t>(hole.size());
  }
  if (!holeRings.empty()) ring = clipper.EliminateHoles(std::move(holeRings), ring);
  clipper.Clip(ring, 0);
  return triangles;
}

}  // namespace engine

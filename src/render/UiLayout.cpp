#include "render/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {
namespace {
constexpr float kPi = 3.14159265358979f;
}  // namespace

CanvasFit UiLayout::Fit(glm::vec2 reference, glm::vec2 window) {
  CanvasFit fit;
  fit.reference = reference;
  if (reference.x <= 0.0f || reference.y <= 0.0f || window.x <= 0.0f || window.y <= 0.0f) return fit;
  // The smaller ratio wins so both sides fit: 720 x 1280 in a 1440 x 1280 window gives min(2, 1) =
  // 1 and an offset of (360, 0).
  fit.scale = std::min(window.x / reference.x, window.y / reference.y);
  fit.offset = (window - reference * fit.scale) * 0.5f;
  return fit;
}

CanvasFit UiLayout::Expand(glm::vec2 reference, glm::vec2 window) {
  CanvasFit fit = Fit(reference, window);
  if (reference.x <= 0.0f || reference.y <= 0.0f || window.x <= 0.0f || window.y <= 0.0f) return fit;
  // Dividing by the scale Fit chose restates the window in canvas units: a 1440 x 1280 window at
  // scale 1 turns a 720 x 1280 reference into 1440 x 1280.
  fit.reference = window / fit.scale;
  fit.offset = glm::vec2(0.0f);
  return fit;
}

UiBox UiLayout::Place(const UiBox& parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 anchoredPosition,
                      glm::vec2 size) {
  const glm::vec2 at = parent.min + anchor * parent.Size() + anchoredPosition;
  // With a parent 100 wide, anchor and pivot 0.5, offset 10 and size 20, the pivot lands at 60 and
  // the box spans 50 to 70.
  const glm::vec2 min = at - pivot * size;
  return {min, min + size};
}

WorldView::WorldView(const CameraView& camera, glm::vec2 viewport)
    : viewport(viewport),
      view(camera.View()),
      right(camera.rotation * glm::vec3(1, 0, 0)),
      up(camera.rotation * glm::vec3(0, 1, 0)),
      nearPlane(camera.nearPlane),
      tanHalfFov(std::tan(glm::radians(camera.verticalFovDegrees) * 0.5f)) {
  if (viewport.x > 0.0f && viewport.y > 0.0f) projection = camera.Projection(viewport.x / viewport.y);
}

std::optional<glm::vec3> UiLayout::Project(const CameraView& camera, glm::vec2 viewport, glm::vec3 p) {
  return Project(WorldView(camera, viewport), p);
}

std::optional<glm::vec3> UiLayout::Project(const WorldView& seen, glm::vec3 p) {
  const glm::vec2 viewport = seen.viewport;
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return std::nullopt;
  const glm::vec4 view = seen.view * glm::vec4(p, 1.0f);
  if (view.z < seen.nearPlane) return std::nullopt;
  const glm::vec4 clip = seen.projection * view;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec3((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y, view.z);
}

std::optional<WorldPlacement> UiLayout::PlaceInWorld(const CameraView& camera, glm::vec2 viewport, glm::vec3 position,
                                                     glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size) {
  return PlaceInWorld(WorldView(camera, viewport), position, pivot, anchoredPosition, size);
}

std::optional<WorldPlacement> UiLayout::PlaceInWorld(const WorldView& seen, glm::vec3 position, glm::vec2 pivot,
                                                     glm::vec2 anchoredPosition, glm::vec2 size) {
  // The rectangle's centre: the pivot point moved by the offset, then half a size per unit of
  // pivot away from the middle.
  const glm::vec2 shift = anchoredPosition + (glm::vec2(0.5f) - pivot) * size;
  const glm::vec3 centre = position + seen.right * shift.x + seen.up * shift.y;
  const std::optional<glm::vec3> screen = Project(seen, centre);
  if (!screen) return std::nullopt;
  WorldPlacement placed;
  placed.depth = screen->z;
  // A camera-facing rectangle at depth d spans size / (2 d tan(fov / 2)) of the viewport height.
  placed.pointsPerUnit = seen.viewport.y / (2.0f * placed.depth * seen.tanHalfFov);
  const glm::vec2 half = size * placed.pointsPerUnit * 0.5f;
  const glm::vec2 c(screen->x, screen->y);
  placed.box = {c - half, c + half};
  return placed;
}

std::optional<UiLayout::EdgePoint> UiLayout::EdgeArrow(glm::vec2 viewport, glm::vec2 target, bool behind, float margin) {
  const glm::vec2 centre = viewport * 0.5f;
  // The floor of 1 keeps the inset rectangle from collapsing or inverting when the margin exceeds
  // half the viewport.
  const glm::vec2 half = glm::max(centre - glm::vec2(margin), glm::vec2(1.0f));
  glm::vec2 d = target - centre;
  if (!behind && std::abs(d.x) <= half.x && std::abs(d.y) <= half.y) return std::nullopt;
  if (glm::dot(d, d) < 1e-6f) d = glm::vec2(0.0f, 1.0f);  // straight behind: point down, towards the camera
  const float inf = std::numeric_limits<float>::infinity();
  const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : inf;
  const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : inf;
  EdgePoint e;
  // The side reached first has the smaller factor: half (100, 50) and d (200, 50) give 0.5 and 1,
  // so the arrow sits at centre + (100, 25).
  e.position = centre + d * std::min(tx, ty);
  e.angle = std::atan2(d.y, d.x);
  return e;
}

}  // namespace render

namespace render {

glm::vec2 UiLayout::KeepArrowClear(glm::vec2 viewport, glm::vec2 position, const std::vector<UiBox>& keepClear,
                                   float radius) {
  const glm::vec2 centre = viewport * 0.5f;
  const glm::vec2 d = position - centre;
  float t = 1.0f;  // along centre -> position
  for (const UiBox& raw : keepClear) {
    const UiBox box{raw.min - glm::vec2(radius), raw.max + glm::vec2(radius)};
    if (box.Contains(centre)) continue;
    // Where the line from the centre enters the box (slabs), if it does before the arrow.
    float enter = 0.0f, leave = t;
    bool misses = false;
    for (int axis = 0; axis < 2 && !misses; ++axis) {
      if (std::abs(d[axis]) < 1e-6f) {
        misses = centre[axis] < box.min[axis] || centre[axis] > box.max[axis];
        continue;
      }
      float a = (box.min[axis] - centre[axis]) / d[axis];
      float b = (box.max[axis] - centre[axis]) / d[axis];
      if (a > b) std::swap(a, b);
      // Starting from 0 and t makes boxes behind the centre, or beyond the current arrow, count as
      // misses. With d 100 long and a grown box from 60 to 80 along it, enter is 0.6.
      enter = std::max(enter, a);
      leave = std::min(leave, b);
      misses = enter > leave;
    }
    // t only shrinks, so a later box cannot push the arrow back into an earlier one.
    if (!misses) t = std::min(t, enter);
  }
  return centre + d * t;
}

glm::vec2 UiLayout::RiseClear(const UiBox& box, const std::vector<UiBox>& obstacles, float viewportHeight, float gap) {
  const auto push = [&](float direction) {
    UiBox b = box;
    // Each move clears one more obstacle and never comes back over one passed: at most one
    // move per obstacle.
    for (std::size_t round = 0; round <= obstacles.size(); ++round) {
      const UiBox* hit = nullptr;
      for (const UiBox& o : obstacles) {
        if (Overlap(b, o)) {
          hit = &o;
          break;
        }
      }
      if (!hit) break;
      const float dy = direction < 0.0f ? hit->min.y - gap - b.max.y : hit->max.y + gap - b.min.y;
      b = b.Offset({0.0f, dy});
    }
    return b.min.y - box.min.y;
  };
  const float up = push(-1.0f);
  if (up == 0.0f || box.min.y + up >= 0.0f) return {0.0f, up};
  const float down = push(1.0f);
  return {0.0f, box.max.y + down <= viewportHeight ? down : up};
}

float UiLayout::DistanceToBox(glm::vec2 p, const UiBox& box) { return glm::length(p - glm::clamp(p, box.min, box.max)); }

std::vector<UiLayout::PlacedArrow> UiLayout::PlaceArrows(glm::vec2 viewport, const std::vector<EdgePoint>& wanted,
                                                        const std::vector<UiBox>& keepClear, float radius,
                                                        float margin, float maxFan) {
  std::vector<PlacedArrow> placed(wanted.size());
  if (wanted.empty()) return placed;
  const glm::vec2 centre = viewport * 0.5f;
  const UiBox inset{glm::vec2(margin), viewport - glm::vec2(margin)};
  // A spot is usable when its disc stays in the window, off every panel and off the arrows
  // drawn so far, with a little air between discs.
  const float apart = 2.0f * radius + 2.0f;
  std::vector<std::size_t> drawn;
  const auto usable = [&](glm::vec2 p) {
    if (p.x < radius || p.y < radius || p.x > viewport.x - radius || p.y > viewport.y - radius) return false;
    // Pulled in almost to the hero, it would sit on the play field: no room that way.
    if (glm::length(p - centre) < 0.35f * std::min(inset.Size().x, inset.Size().y)) return false;
    for (const UiBox& b : keepClear) {
      if (DistanceToBox(p, b) < radius - 1e-3f) return false;
    }
    for (const std::size_t j : drawn) {
      if (glm::distance(p, placed[j].position) < apart) return false;
    }
    return true;
  };
  // The spots on offer all round, every half degree: on the inset border, each pulled in
  // along its line off the panels. Worked out only when an arrow has to move: most frames
  // every arrow has room where it points.
  constexpr int kSpots = 720;
  std::vector<glm::vec2> spots;
  const auto offerSpots = [&] {
    if (!spots.empty()) return;
    spots.resize(kSpots);
    for (int k = 0; k < kSpots; ++k) {
      const float angle = 2.0f * kPi * static_cast<float>(k) / kSpots;
      const std::optional<EdgePoint> e =
          EdgeArrow(viewport, centre + glm::vec2(std::cos(angle), std::sin(angle)) * 1e6f, false, margin);
      spots[static_cast<std::size_t>(k)] = KeepArrowClear(viewport, e ? e->position : centre, keepClear, radius);
    }
  };
  // The usable spot nearest to `ideal` (where the arrow meets the border), at most `reach`
  // points from it (any distance for a negative reach): sliding along the border beats being
  // pulled in far over the play field.
  const auto search = [&](glm::vec2 ideal, glm::vec2 own, float reach, glm::vec2& out) {
    offerSpots();
    float best = std::numeric_limits<float>::infinity();
    const auto consider = [&](glm::vec2 p) {
      const float d = glm::distance(p, ideal);
      if (d < best && (reach < 0.0f || d <= reach) && usable(p)) {
        best = d;
        out = p;
      }
    };
    consider(own);
    for (const glm::vec2 p : spots) consider(p);
    return best < std::numeric_limits<float>::infinity();
  };
  const auto turn = [](float a, float b) {
    const float d = std::fmod(std::abs(a - b), 2.0f * kPi);
    return std::min(d, 2.0f * kPi - d);
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    PlacedArrow& a = placed[i];
    a.angle = wanted[i].angle;
    const glm::vec2 ideal = wanted[i].position;
    const glm::vec2 own = KeepArrowClear(viewport, ideal, keepClear, radius);
    bool found = own == ideal && usable(own);
    if (found) a.position = own;
    if (!found) found = search(ideal, own, maxFan, a.position);
    // No room near: the drawn arrow nearest in direction stands for it too, if it points
    // roughly the same way; else it goes wherever there is room.
    std::size_t host = wanted.size();
    for (const std::size_t j : drawn) {
      if (host == wanted.size() || turn(placed[j].angle, a.angle) < turn(placed[host].angle, a.angle)) host = j;
    }
    const auto join = [&] {
      a.joined = static_cast<int>(host);
      a.position = placed[host].position;
      ++placed[host].count;
    };
    if (!found && host < wanted.size() && glm::distance(placed[host].position, ideal) <= 2.0f * maxFan) {
      join();
      continue;
    }
    if (!found) found = search(ideal, own, -1.0f, a.position);
    if (!found && host < wanted.size()) {
      join();
      continue;
    }
    if (!found) a.position = own;  // a window smaller than its panels: drawn where it wanted to be
    drawn.push_back(i);
  }
  return placed;
}

}  // namespace render

/*
 * Maps design-time rectangles and world points to window points with plain arithmetic on its
 * arguments; nothing is stored, so calls need no order. Fit and Expand produce a canvas-to-window
 * mapping, while Place works before that mapping, still in canvas units with y up. World widgets
 * skip the canvas: PlaceInWorld goes through Project, which already returns y growing down.
 * EdgeArrow and KeepArrowClear both work along the line from the viewport's centre, so the second
 * can shorten what the first gave without turning it.
 */
#include "render/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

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

std::optional<glm::vec3> UiLayout::Project(const CameraView& camera, glm::vec2 viewport, glm::vec3 p) {
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return std::nullopt;
  const glm::vec4 view = camera.View() * glm::vec4(p, 1.0f);
  // View depth grows away from the camera. The test has to come before the division by clip.w
  // below.
  if (view.z < camera.nearPlane) return std::nullopt;
  const glm::vec4 clip = camera.Projection(viewport.x / viewport.y) * view;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec3((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y, view.z);
}

std::optional<WorldPlacement> UiLayout::PlaceInWorld(const CameraView& camera, glm::vec2 viewport, glm::vec3 position,
                                                     glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size) {
  const glm::vec3 right = camera.rotation * glm::vec3(1, 0, 0);
  const glm::vec3 up = camera.rotation * glm::vec3(0, 1, 0);
  // The rectangle's centre: the pivot point moved by the offset, then half a size per unit of
  // pivot away from the middle.
  const glm::vec2 shift = anchoredPosition + (glm::vec2(0.5f) - pivot) * size;
  const glm::vec3 centre = position + right * shift.x + up * shift.y;
  const std::optional<glm::vec3> screen = Project(camera, viewport, centre);
  if (!screen) return std::nullopt;
  WorldPlacement placed;
  placed.depth = screen->z;
  // A camera-facing rectangle at depth d spans size / (2 d tan(fov / 2)) of the viewport height.
  const float halfFov = glm::radians(camera.verticalFovDegrees) * 0.5f;
  // At 90 degrees, depth 5 and a viewport 1000 high this is 1000 / (2 * 5 * 1) = 100 points per
  // unit.
  placed.pointsPerUnit = viewport.y / (2.0f * placed.depth * std::tan(halfFov));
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

}  // namespace render

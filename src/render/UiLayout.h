#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "render/RenderFrame.h"

namespace render {

/// An axis-aligned rectangle. Canvas rectangles have y growing up (reference pixels, origin at
/// the canvas' bottom-left); window rectangles have y growing down (points, origin top-left).
struct UiBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  [[nodiscard]] glm::vec2 Size() const { return max - min; }
  [[nodiscard]] glm::vec2 Center() const { return (min + max) * 0.5f; }
  /// True when `p` lies inside or on the edge.
  [[nodiscard]] bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  /// The overlap of both boxes; empty (min == max) when they do not meet.
  [[nodiscard]] UiBox Intersect(const UiBox& o) const {
    UiBox r{glm::max(min, o.min), glm::min(max, o.max)};
    r.max = glm::max(r.max, r.min);
    return r;
  }
  /// The same box moved by `d`.
  [[nodiscard]] UiBox Offset(glm::vec2 d) const { return {min + d, max + d}; }
};

/// How a canvas' reference resolution sits in the window: uniformly scaled to fit, centred.
struct CanvasFit {
  glm::vec2 reference{720.0f, 1280.0f};  ///< Canvas units across the whole canvas.
  float scale = 1.0f;                    ///< Window points per reference pixel.
  glm::vec2 offset{0.0f};                ///< Window point of the canvas' top-left corner.

  /// Canvas point (y up) to window point (y down).
  [[nodiscard]] glm::vec2 ToWindow(glm::vec2 canvas) const {
    return {offset.x + canvas.x * scale, offset.y + (reference.y - canvas.y) * scale};
  }
  /// Window point (y down) to canvas point (y up).
  [[nodiscard]] glm::vec2 ToCanvas(glm::vec2 window) const {
    return {(window.x - offset.x) / scale, reference.y - (window.y - offset.y) / scale};
  }
  /// Canvas rectangle to window rectangle.
  [[nodiscard]] UiBox ToWindow(const UiBox& canvas) const {
    const glm::vec2 a = ToWindow(canvas.min), b = ToWindow(canvas.max);
    return {glm::min(a, b), glm::max(a, b)};
  }
  /// The whole canvas in canvas units: (0, 0) .. reference.
  [[nodiscard]] UiBox Root() const { return {glm::vec2(0.0f), reference}; }
};

/// A widget on a world canvas, placed on the screen.
struct WorldPlacement {
  UiBox box;                  ///< Window points.
  float pointsPerUnit = 0.0f;  ///< Window points per world unit at the widget's distance.
  float depth = 0.0f;          ///< Distance along the camera's view, metres.
};

/// A camera seen through a viewport, its matrices worked out once for the many widgets placed
/// through it in a frame.
struct WorldView {
  WorldView(const CameraView& camera, glm::vec2 viewport);
  glm::vec2 viewport{0.0f};
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float nearPlane = 0.3f;
  float tanHalfFov = 1.0f;
};

/// The rectangle maths of the UI, free of any scene or drawing.
class UiLayout {
 public:
  /// Fits `reference` into `window` (both in their own units), keeping its aspect, centred. A
  /// degenerate size gives scale 1 at the origin.
  static CanvasFit Fit(glm::vec2 reference, glm::vec2 window);
  /// Scales `reference` (the least room a layout needs) as Fit does, but the canvas covers the
  /// whole window: its size in canvas units grows along the window's longer side, no bands.
  static CanvasFit Expand(glm::vec2 reference, glm::vec2 window);
  /// Places a child rectangle in `parent` (canvas units, y up): `anchor` is a point of the parent
  /// (0..1 each way), `anchoredPosition` the offset of the child's pivot from it, `pivot` the point
  /// of the child (0..1) that sits there, `size` its extent.
  static UiBox Place(const UiBox& parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size);
  /// Window point (y down) of world point `p` seen by `camera` in a `viewport` of window points,
  /// and its depth along the view; nullopt when the point is not in front of the near plane.
  static std::optional<glm::vec3> Project(const CameraView& camera, glm::vec2 viewport, glm::vec3 p);
  static std::optional<glm::vec3> Project(const WorldView& seen, glm::vec3 p);
  /// A world-canvas widget: a rectangle of `size` world units facing the camera, its pivot at
  /// `position` moved by `anchoredPosition` along the camera's right and up. nullopt when behind
  /// the near plane.
  static std::optional<WorldPlacement> PlaceInWorld(const CameraView& camera, glm::vec2 viewport, glm::vec3 position,
                                                    glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size);
  static std::optional<WorldPlacement> PlaceInWorld(const WorldView& seen, glm::vec3 position, glm::vec2 pivot,
                                                    glm::vec2 anchoredPosition, glm::vec2 size);
  /// Where an off-screen target's arrow goes: the point on the window's edge (inset by
  /// `margin` points) towards `target` (a projected window point, or for a target behind the
  /// camera the mirrored one), and the arrow's angle in radians (0 = right, growing clockwise
  /// on screen). nullopt when the target is inside the inset rectangle.
  struct EdgePoint {
    glm::vec2 position{0.0f};
    float angle = 0.0f;
  };
  static std::optional<EdgePoint> EdgeArrow(glm::vec2 viewport, glm::vec2 target, bool behind, float margin);
  /// An edge arrow at `position` pulled in towards the viewport's centre, along its own line,
  /// until a disc of `radius` round it stays clear of every box in `keepClear` (window points):
  /// it points the same way and never covers those panels. A box holding the centre is ignored.
  static glm::vec2 KeepArrowClear(glm::vec2 viewport, glm::vec2 position, const std::vector<UiBox>& keepClear,
                                  float radius);
  /// One off-screen arrow as PlaceArrows leaves it.
  struct PlacedArrow {
    glm::vec2 position{0.0f};  ///< Where it is drawn (window points); for a joined arrow, its host's.
    float angle = 0.0f;        ///< Still towards its own target.
    int joined = -1;           ///< The arrow it was merged into (drawn as that one), or -1 when drawn.
    int count = 1;             ///< Arrows this drawn one stands for (itself and those joined to it).
  };
  /// Places every off-screen arrow (`wanted`: their edge points on the border inset by `margin`,
  /// as EdgeArrow gives them) so that no two discs of `radius` meet and none meets a box of
  /// `keepClear`. In the order given, each takes the free spot nearest its own: on the border,
  /// or pulled in along a line from the centre off the panels (KeepArrowClear); arrows that would
  /// meet so fan out along the border, at most `maxFan` points from their own spot. One that
  /// finds no room there joins the drawn arrow nearest in direction (with none near, it goes to
  /// the nearest room anywhere). A lone arrow with nothing in its way stays exactly where it was.
  static std::vector<PlacedArrow> PlaceArrows(glm::vec2 viewport, const std::vector<EdgePoint>& wanted,
                                              const std::vector<UiBox>& keepClear, float radius, float margin,
                                              float maxFan = 180.0f);
  /// How far to move `box` (window points) so it meets none of `obstacles`: straight up, just
  /// above each one it would cover in turn, so a number rising through a bar sits on top of it
  /// and rises on from there; down instead when up would leave the top of a `viewport`-high
  /// window. Zero when it meets none.
  static glm::vec2 RiseClear(const UiBox& box, const std::vector<UiBox>& obstacles, float viewportHeight,
                             float gap = 1.0f);
  /// True when the boxes share some area (touching edges do not count).
  static bool Overlap(const UiBox& a, const UiBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  }
  /// Window points between `p` and the nearest point of `box` (0 inside it).
  static float DistanceToBox(glm::vec2 p, const UiBox& box);
};

}  // namespace render

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/TextEdit.h"
#include "render/RenderFrame.h"
#include "render/SceneRenderer.h"
#include "render/UiInteraction.h"
#include "render/UiLayout.h"
#include "render/WidgetParts.h"
#include "render/Window.h"

struct ImFont;
struct ImDrawList;
struct ImDrawVert;

namespace engine {
class Button;
class Component;
class GameObject;
class Image;
class InputField;
class Joystick;
class Scene;
class ScrollView;
class Slider;
class Text;
}  // namespace engine

namespace render {

/// Where the UI's font comes from.
struct UiRendererOptions {
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  /// Pixels per window point: the font atlas is rasterised this much finer so text stays sharp
  /// on high-density screens (clamped to 1..4).
  float pixelDensity = 1.0f;
};

/// One widget object as laid out for the current window, with its widget parts (looked up once
/// by the layout for everything drawn from it; null where it has none).
struct UiNode : Widgets {
  engine::GameObject* object = nullptr;
  UiBox box;                 ///< Window points, y down.
  UiBox clip;                ///< What it is cut to: the window, or the scroll view it sits in.
  float scale = 1.0f;        ///< Window points per canvas unit (reference pixel, or world unit).
  bool world = false;        ///< On a world canvas.
  bool disabled = false;     ///< On or under a button that is not interactable.
  bool pressed = false;      ///< On or under the button held down right now.
  glm::vec2 shift{0.0f};     ///< Drawn moved by this (a label rides on its button's face).
  glm::vec2 canvasOffset{0.0f};  ///< Window point of the screen canvas' top-left corner.
};

/// A laid-out scroll view and which of its ends hide more of its content: those ends are shaded
/// and carry a chevron, so a row cut at the edge says that it scrolls.
struct ScrollHint {
  const engine::ScrollView* view = nullptr;
  UiBox box;                 ///< What shows of the view, window points.
  bool horizontal = true;
  bool before = false;       ///< More content past the left (or top) end: more than the gap and a sliver.
  bool after = false;        ///< More content past the right (or bottom) end: likewise.
  float scale = 1.0f;        ///< Window points per canvas unit.
  std::size_t lastNode = 0;  ///< Drawn right after this node (the view's last item), under later panels.
};

/// The game's retained UI (Canvas, UIRect and the widgets) laid out and drawn with Dear ImGui's
/// foreground draw list, and the hit tests the input mapping asks of the layout (which widget
/// lies where, how far a row scrolls). It writes nothing into the scene: what a tap, a key or
/// typing does is the window layer's (app/InputMapper), which keeps the UiInteraction drawn
/// here. Screen canvases fit their reference resolution into the window keeping its aspect;
/// world canvases put each widget at its object, facing the camera, sized in world units.
class UiRenderer {
 public:
  /// Loads the font at a few sizes into the current Dear ImGui context; without a context (or
  /// font file) layout and input still work and Draw draws nothing.
  explicit UiRenderer(const UiRendererOptions& options = {});
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Draws every active canvas: world ones first, then the waypoint `arrows` (pulled in off the
  /// panels tagged Canvas::kKeepClearTag), then screen ones by sorting order. Call between
  /// Renderer::BeginUi and Renderer::EndUi.
  void Draw(const engine::Scene& scene, const CameraView& camera, glm::vec2 window,
            const std::vector<EdgeArrow>& arrows = {});
  /// Lays the widgets out in draw order (inactive objects left out) and returns them; the list
  /// is reused by the next call.
  const std::vector<UiNode>& Layout(const engine::Scene& scene, const CameraView& camera, glm::vec2 window);
  /// The layout the last Draw drew, when it still holds for this scene, camera and window and no
  /// frame of the scene ran since; otherwise laid out afresh. A press then hits what the player
  /// saw where it landed, and the input pass does not lay the whole screen out a second time.
  /// The drawn layout serves one call: a second one lays out again.
  [[nodiscard]] bool DrawnLayoutHolds(const engine::Scene& scene, const CameraView& camera, glm::vec2 window) const;
  const std::vector<UiNode>& DrawnLayout(const engine::Scene& scene, const CameraView& camera, glm::vec2 window);
  /// Drops the drawn layout (widgets were shown, hidden or moved since it was drawn): the next
  /// DrawnLayout lays out afresh.
  void ForgetDrawnLayout() { _drawn.held = false; }

  /// The scroll views of the last Layout and which of their ends hide more content.
  [[nodiscard]] const std::vector<ScrollHint>& ScrollHints() const { return _scrollHints; }
  /// What the off-screen arrows keep clear of in the last Layout (window points): the widgets
  /// whose object carries the tag Canvas::kKeepClearTag and every button (the pause button), cut
  /// to what shows of them, and the joystick's ring where it is drawn in a `window` that size.
  [[nodiscard]] std::vector<UiBox> KeepClearBoxes(glm::vec2 window) const;
  /// The waypoint `arrows` as Draw draws them over the last Layout: fanned out so none meets
  /// another or a box of KeepClearBoxes, arrows with no room merged into a neighbour (its count).
  [[nodiscard]] std::vector<EdgeArrow> PlaceArrows(const std::vector<EdgeArrow>& arrows, glm::vec2 window) const;
  /// Least window points per metre a world-canvas widget is drawn at, as a share of the
  /// window's shorter side (less in landscape, where the whole arena is drawn smaller): bars
  /// and numbers stay readable however far the camera pulls back.
  static constexpr float kWorldPointsPerUnitFloor = 0.1f;
  /// Least height, in window points (a web page's CSS pixels), any text on a world canvas is
  /// drawn at: a bar seen from far off, or in a short landscape window, grows until its smallest
  /// words reach it.
  static constexpr float kLeastTextPoints = 10.0f;
  /// Height in window points the text of `node` (from the last Layout) is drawn at, after a line
  /// too wide for its box has shrunk it; 0 without text.
  [[nodiscard]] float TextPoints(const UiNode& node) const;
  /// Half the extent of a drawn waypoint arrow, window points.
  static constexpr float kArrowRadius = 28.0f;
  /// Where the joystick's base is drawn (window points) for its laid-out `node` in a window of
  /// `window` points: under the finger while pressed; at rest, its own place in portrait and
  /// the bottom corner of its side in landscape.
  /// Whether anything drawn for a node (its box moved by its shift, and shadows, glows or text
  /// reaching past it) can fall inside its clip: a world node that cannot is not drawn.
  [[nodiscard]] static bool ReachesClip(const UiNode& node);
  [[nodiscard]] static UiBox StickBase(const engine::Joystick& stick, const UiNode& node, glm::vec2 window);
  /// Where the joystick's knob is drawn (window points): under the finger while pressed, off
  /// the base's centre by the stick's value when keys or a pad steer.
  [[nodiscard]] static glm::vec2 StickKnob(const engine::Joystick& stick, const UiNode& node, glm::vec2 window);
  /// The knob's inner disc colour (straight RGBA): tests find the drawn knob by it.
  static constexpr glm::vec4 kStickKnobCentre{0.86f, 0.9f, 1.0f, 1.0f};

  /// Lets Image widgets with `imageId` show `texture` (a Dear ImGui texture id); 0 forgets it.
  void SetImage(const std::string& imageId, std::uintptr_t texture);

  /// What the player is doing with the widgets (held button, typing, keyboard highlight), kept
  /// by the input mapping and drawn here.
  [[nodiscard]] UiInteraction& interaction() { return _interaction; }
  [[nodiscard]] const UiInteraction& interaction() const { return _interaction; }
  /// The input field being typed into, or null.
  [[nodiscard]] engine::InputField* focused() const { return _interaction.focus.Get(); }
  /// Keyboard and gamepad focus over the buttons and fields on screen.
  [[nodiscard]] const engine::FocusNavigator& navigator() const { return _interaction.nav; }
  /// The text being typed, with its caret.
  [[nodiscard]] const engine::TextEdit& editing() const { return _interaction.edit; }

  // Hit tests on the last Layout.
  /// The nodes of the last Layout, in draw order; the first worldNodeCount() are on world canvases.
  [[nodiscard]] const std::vector<UiNode>& nodes() const { return _nodes; }
  [[nodiscard]] std::size_t worldNodeCount() const { return _worldNodes; }
  /// The laid-out node of `object`, or null when it is not on screen.
  [[nodiscard]] const UiNode* Find(const engine::GameObject* object) const;
  /// How far (canvas units) the scroll view's content overflows it in the last Layout.
  [[nodiscard]] float ScrollMax(const engine::ScrollView* view) const;
  /// The scroll view holding `object` somewhere above it, or null.
  [[nodiscard]] static const engine::ScrollView* ScrollAbove(const engine::GameObject& object);
  /// True when the font loaded (text is drawn).
  [[nodiscard]] bool fontsLoaded() const { return !_fonts.empty(); }
  /// Rasterises the fonts again for `density` pixels per point when it changed (the window
  /// moved to another screen). Call outside a UI frame.
  void SetPixelDensity(float density);
  [[nodiscard]] float pixelDensity() const { return _density; }
  /// The font used for `text` `pixels` points high. Names may use letters beyond Latin-1
  /// (Turkish, Polish, Czech...): only the smaller sizes carry those, so such a text is drawn
  /// from the largest of them that suits, scaled up, rather than with missing glyphs.
  [[nodiscard]] ImFont* FontFor(float pixels, std::string_view text = {}) const;

 private:
  struct Font {
    ImFont* font;
    float size;
    bool extendedLatin;  ///< Holds Latin Extended-A as well as Latin-1.
  };

  void Visit(const engine::GameObject& object, const UiBox& parentCanvasBox, const CanvasFit& fit, UiBox clip,
             bool disabled, bool pressed, glm::vec2 shift, const UiBox* forced);
  void VisitWorld(const engine::GameObject& object, const WorldView& seen, bool disabled);
  /// Scales the world nodes from `first` on (one bar) up about its owner's point `anchor` when
  /// they would be drawn smaller than the floor.
  void KeepLegible(std::size_t first, const WorldView& seen, glm::vec3 anchor);
  /// Moves the world widgets tagged Canvas::kRiseClearTag (damage numbers) up clear of every
  /// other world widget that draws something (bars, names, level badges).
  void RiseClearOfBars(glm::vec2 window);
  /// True when `node` puts something on the screen (a visible image, a slider, some text).
  static bool Draws(const UiNode& node);
  void LoadFonts();
  void DrawNode(ImDrawList& list, const UiNode& node, glm::vec2 window, double now);
  /// `pixels`, shrunk as far as a line of `text` too wide for `room` points needs.
  [[nodiscard]] float FittedPixels(const std::string& text, float pixels, float room) const;
  void DrawText(ImDrawList& list, const std::string& text, const UiBox& box, float pixels, glm::vec4 color,
                int align, bool outline) const;
  /// One line of outlined text (a drop shadow, the outline, the line) with its top-left at `at`.
  void DrawOutlinedLine(ImDrawList& list, const ImFont& font, float pixels, glm::vec2 at, float r, glm::vec4 color,
                        const char* a, const char* b) const;
  void DrawArrow(ImDrawList& list, const EdgeArrow& arrow) const;
  void DrawScrollHint(ImDrawList& list, const ScrollHint& hint) const;

  // Canvas point p is drawn at k * p + t: the widget scales met on the way down the tree.
  struct Zoom {
    float k = 1.0f;
    glm::vec2 t{0.0f};
  };
  [[nodiscard]] UiBox Zoomed(const UiBox& b) const { return {b.min * _zoom.k + _zoom.t, b.max * _zoom.k + _zoom.t}; }

  Zoom _zoom;
  WidgetParts _parts;
  std::unordered_map<std::string, std::uintptr_t> _images;
  std::string _fontPath;
  float _density = 1.0f;
  std::vector<Font> _fonts;
  std::vector<UiNode> _nodes;
  std::size_t _worldNodes = 0;  // the first this many nodes are on world canvases
  struct WorldRoot {
    std::size_t first = 0, end = 0;  // its nodes
    bool risesClear = false;
  };
  std::vector<WorldRoot> _worldRoots;  // each world widget tree of the last Layout
  std::vector<std::pair<const engine::ScrollView*, float>> _scrollMax;  // content overflow, canvas units
  std::vector<ScrollHint> _scrollHints;
  UiInteraction _interaction;
  // What the last Draw laid out for: its layout holds while all of it stays the same.
  struct DrawnFor {
    bool held = false;
    const engine::Scene* scene = nullptr;
    CameraView camera;
    glm::vec2 window{0.0f};
    std::int64_t frame = 0;   // the scene's frame count (paused frames not counted)
    double realtime = 0.0;    // and its real clock, which paused frames move
  };
  DrawnFor _drawn;
  // Scratch for an outlined line's glyph quads, kept between lines.
  mutable std::vector<ImDrawVert> _stampVertices;
  mutable std::vector<unsigned short> _stampIndices;
};

}  // namespace render

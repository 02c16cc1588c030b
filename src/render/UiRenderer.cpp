#include "render/UiRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>

#include <SDL.h>
#include <imgui.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPresses.h"
#include "engine/ui/UIRect.h"

namespace render {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kScrollSliver = 12.0f;  // canvas units of an item a scroll view may cut off without saying so
// Pixel sizes the font is rasterised at; text picks the nearest larger one and scales down.
constexpr float kFontSizes[] = {18.0f, 28.0f, 42.0f, 64.0f, 96.0f};
// Latin-1 everywhere; Latin Extended-A (U+0100-017F: Turkish, Polish, Czech, Hungarian...) only
// up to this size, since it would nearly double the atlas the big title sizes fill.
constexpr float kExtendedLatinUpTo = 42.0f;
// Dear ImGui reads these as inclusive first-last pairs ended by a zero, and keeps the pointer
// instead of copying the array, so the ranges must outlive the fonts. The second pair adds U+FFFD,
// the replacement character.
constexpr ImWchar kLatin1[] = {0x0020, 0x00FF, 0xFFFD, 0xFFFD, 0};
constexpr ImWchar kExtendedLatin[] = {0x0020, 0x017F, 0xFFFD, 0xFFFD, 0};

// True when UTF-8 `text` holds a code point past U+00FF (its lead byte is 0xC4 or above).
bool NeedsExtendedLatin(std::string_view text) {
  // The cast matters where char is signed: 0xC4 would then be negative and the comparison would
  // fail. U+00FF is encoded as C3 BF and U+0100 as C4 80, which is why the lead byte alone
  // decides.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
}
const glm::vec4 kInk{0.07f, 0.05f, 0.12f, 1.0f};  // outlines and shadows

ImVec2 V(glm::vec2 v) { return {v.x, v.y}; }

ImU32 Col(glm::vec4 c, float alpha = 1.0f) {
  c = glm::clamp(c, 0.0f, 1.0f);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * std::clamp(alpha, 0.0f, 1.0f)));
}

// Moves the colour three quarters of the way to a slightly darkened grey of its own brightness, so
// some hue survives. Pure red has luma 0.3 and a grey of 0.255, and ends near (0.44, 0.19, 0.19)
// with its alpha cut to 80 percent.
glm::vec4 Greyed(glm::vec4 c) {
  const float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {glm::mix(glm::vec3(c), glm::vec3(luma * 0.85f), 0.75f), c.a * 0.8f};
}

glm::vec4 Shade(glm::vec4 c, float k) { return {glm::vec3(c) * k, c.a}; }

// Accepts null, so the result of GetComponent can be passed straight in.
bool Enabled(const engine::Component* c) { return c && c->isActiveAndEnabled(); }

// The scroll view whose content is `object`: on the object itself or on its parent.
const engine::ScrollView* ScrollContentOf(const engine::GameObject& object) {
  const auto owns = [&](const engine::GameObject& holder) -> const engine::ScrollView* {
    const auto* sv = holder.GetComponent<engine::ScrollView>();
    // Being near a scroll view is not enough: its content reference must name this very object.
    // Siblings of the content, such as a frame or a title, are therefore laid out like ordinary
    // widgets.
    return Enabled(sv) && sv->content.Get() == &object.transform() ? sv : nullptr;
  };
  if (const auto* sv = owns(object)) return sv;
  if (const engine::Transform* parent = object.transform().parent()) return owns(parent->gameObject());
  return nullptr;
}

// The same for the layout, which has looked up the object's own scroll view (`own`) already.
const engine::ScrollView* ScrollContentOf(const engine::GameObject& object, const engine::ScrollView* own,
                                          WidgetParts& parts) {
  const auto owns = [&](const engine::ScrollView* sv) -> const engine::ScrollView* {
    return Enabled(sv) && sv->content.Get() == &object.transform() ? sv : nullptr;
  };
  if (const auto* sv = owns(own)) return sv;
  if (const engine::Transform* parent = object.transform().parent()) return owns(parts.Of(parent->gameObject()).scroll);
  return nullptr;
}

}  // namespace

UiRenderer::UiRenderer(const UiRendererOptions& options)
    : _fontPath(options.fontPath), _density(std::clamp(options.pixelDensity, 1.0f, 4.0f)) {
  LoadFonts();
}

void UiRenderer::LoadFonts() {
  if (!ImGui::GetCurrentContext()) return;
  std::error_code ec;
  if (!std::filesystem::exists(_fontPath, ec)) {
    engine::Log::Warning("UI font " + _fontPath + " is missing; text falls back to Dear ImGui's built-in font");
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  if (!_fonts.empty()) {
    io.Fonts->Clear();
    _fonts.clear();
  }
  for (const float size : kFontSizes) {
    ImFontConfig config;
    const float pixels = size * _density;  // glyphs drawn `size` points high cover this many pixels
    config.OversampleH = pixels >= 48.0f ? 1 : 2;  // big glyphs need no sub-pixel copies
    config.OversampleV = 1;
    const bool extended = size <= kExtendedLatinUpTo;
    if (ImFont* font = io.Fonts->AddFontFromFileTTF(_fontPath.c_str(), pixels, &config, extended ? kExtendedLatin : kLatin1)) {
      _fonts.push_back({font, size, extended});
    }
  }
  // The renderer makes the atlas' texture again before the next frame.
  if (!_fonts.empty()) io.Fonts->SetTexID(nullptr);
}

void UiRenderer::SetPixelDensity(float density) {
  density = std::clamp(density, 1.0f, 4.0f);
  // A reload rasterises every size again, so tiny changes are ignored. Clamping first means that
  // asking for 5 and then 6 counts as no change, since both become 4.
  if (std::abs(density - _density) < 0.01f) return;
  _density = density;
  LoadFonts();
}

void SetTextInput(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

UiRenderer::~UiRenderer() {
  if (_interaction.typing) SDL_StopTextInput();
}

// ---------------------------------------------------------------------------------------------
// Layout

const std::vector<UiNode>& UiRenderer::Layout(const engine::Scene& scene, const CameraView& camera, glm::vec2 window) {
  _drawn.held = false;
  _nodes.clear();
  _worldRoots.clear();
  _scrollMax.clear();
  _scrollHints.clear();
  std::vector<const engine::Canvas*> screen, world;
  for (const engine::Canvas* c : scene.FindObjectsOfType<engine::Canvas>()) {
    // A canvas inside another canvas is laid out as part of its parent's tree.
    const engine::Transform* parent = c->transform().parent();
    if (parent && parent->gameObject().GetComponentInParent<engine::Canvas>()) continue;
    (c->renderMode == engine::Canvas::RenderMode::WorldSpace ? world : screen).push_back(c);
  }
  std::stable_sort(screen.begin(), screen.end(),
                   [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  const WorldView seen(camera, window);
  for (const engine::Canvas* c : world) {
    // Far bars first, so nearer ones cover them.
    std::vector<std::pair<float, const engine::GameObject*>> roots;
    const glm::mat4& view = seen.view;
    for (const engine::Transform* child : c->transform().children()) {
      if (!child->gameObject().activeInHierarchy()) continue;
      roots.emplace_back((view * glm::vec4(child->position(), 1.0f)).z, &child->gameObject());
    }
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, object] : roots) {
      const std::size_t first = _nodes.size();
      VisitWorld(*object, seen, false);
      KeepLegible(first, seen, object->transform().position());
      _worldRoots.push_back({first, _nodes.size(), object->CompareTag(engine::Canvas::kRiseClearTag)});
    }
  }
  RiseClearOfBars(window);
  _worldNodes = _nodes.size();
  const UiBox windowBox{glm::vec2(0.0f), window};
  for (const engine::Canvas* c : screen) {
    const bool expand = c->scaleMode == engine::Canvas::ScaleMode::Expand;
    const CanvasFit fit = expand ? UiLayout::Expand(c->referenceResolution, window)
                                 : UiLayout::Fit(c->referenceResolution, window);
    // An expanding canvas is the whole window, whatever its own rectangle says.
    const UiBox root = fit.Root();
    Visit(c->gameObject(), root, fit, windowBox, false, false, glm::vec2(0.0f), expand ? &root : nullptr);
  }
  return _nodes;
}

bool UiRenderer::DrawnLayoutHolds(const engine::Scene& scene, const CameraView& camera, glm::vec2 window) const {
  const DrawnFor& d = _drawn;
  return d.held && d.scene == &scene && d.window == window && d.camera.position == camera.position &&
         d.camera.rotation == camera.rotation && d.camera.verticalFovDegrees == camera.verticalFovDegrees &&
         d.camera.nearPlane == camera.nearPlane && d.camera.farPlane == camera.farPlane &&
         d.frame == scene.time().frameCount() && d.realtime == scene.time().realtime();
}

const std::vector<UiNode>& UiRenderer::DrawnLayout(const engine::Scene& scene, const CameraView& camera,
                                                   glm::vec2 window) {
  const bool holds = DrawnLayoutHolds(scene, camera, window);
  _drawn.held = false;
  return holds ? _nodes : Layout(scene, camera, window);
}

void UiRenderer::SetImage(const std::string& imageId, std::uintptr_t texture) {
  // Zero withdraws the picture. An Image whose id has no entry is drawn by DrawNode as its plain
  // shape.
  if (texture == 0) {
    _images.erase(imageId);
  } else {
    _images[imageId] = texture;
  }
}

std::vector<UiBox> UiRenderer::KeepClearBoxes(glm::vec2 window) const {
  std::vector<UiBox> boxes;
  for (std::size_t i = _worldNodes; i < _nodes.size(); ++i) {
    const UiNode& n = _nodes[i];
    const engine::GameObject& o = *n.object;
    UiBox box;
    if (const auto* stick = n.stick; Enabled(stick)) {
      box = StickBase(*stick, n, window);  // where its ring is drawn, resting or under the finger
    } else if (o.CompareTag(engine::Canvas::kKeepClearTag) || Enabled(n.button)) {
      box = n.box.Offset(n.shift).Intersect(n.clip);  // a panel, or a button such as the pause button
    } else {
      continue;
    }
    if (box.Size().x > 0.0f && box.Size().y > 0.0f) boxes.push_back(box);
  }
  return boxes;
}

void UiRenderer::Visit(const engine::GameObject& object, const UiBox& parentCanvasBox, const CanvasFit& fit, UiBox clip,
                       bool disabled, bool pressed, glm::vec2 shift, const UiBox* forced) {
  if (!object.activeInHierarchy()) return;
  const Widgets widgets = _parts.Of(object);
  const auto* rect = widgets.rect;
  UiBox box = parentCanvasBox;
  if (forced) {
    box = *forced;
  } else if (rect && rect->stretch) {
    box = parentCanvasBox;
  } else if (rect) {
    box = UiLayout::Place(parentCanvasBox, rect->anchor, rect->pivot, rect->anchoredPosition, rect->size);
  }
  // A widget's scale (a pulse, a punch) grows it and everything on it about its centre.
  const Zoom outer = _zoom;
  const glm::vec3 s = object.transform().localScale();
  if (rect && (s.x != 1.0f || s.y != 1.0f) && s.x > 0.0f && s.y > 0.0f) {
    const float k = 0.5f * (s.x + s.y);
    const glm::vec2 c = box.Center();
    _zoom.k = outer.k * k;
    _zoom.t = outer.k * (c - c * k) + outer.t;
  }
  UiNode node;
  node.object = const_cast<engine::GameObject*>(&object);
  node.box = fit.ToWindow(Zoomed(box));
  node.clip = clip;
  node.scale = fit.scale * _zoom.k;
  node.canvasOffset = fit.offset;
  glm::vec2 childShift = shift;
  static_cast<Widgets&>(node) = widgets;
  if (const auto* button = node.button; Enabled(button)) {
    disabled = disabled || !button->interactable;
    const UiPress& press = _interaction.press;
    const bool held = press.active && !press.dragging && press.button.Get() == button && node.box.Contains(press.last);
    pressed = pressed || held;
    // Labels sit on the raised face, and sink with it while held.
    const float lip = std::clamp(node.box.Size().y * 0.09f, 2.0f, 7.0f * fit.scale);
    childShift += glm::vec2(0.0f, held ? lip * 0.3f : -lip * 0.5f);
  }
  node.disabled = disabled;
  node.pressed = pressed;
  node.shift = shift;
  _nodes.push_back(node);

  const engine::ScrollView* scroll = ScrollContentOf(object, widgets.scroll, _parts);
  if (!scroll) {
    for (const engine::Transform* child : object.transform().children()) {
      Visit(child->gameObject(), box, fit, clip, disabled, pressed, childShift, nullptr);
    }
    _zoom = outer;
    return;
  }
  // Scroll content: items in a row (or column) from the scroll view's own rectangle, cut to it.
  const UiBox view = &scroll->gameObject() == &object ? box : parentCanvasBox;
  const UiBox childClip = clip.Intersect(fit.ToWindow(Zoomed(view)));
  const bool across = scroll->horizontal;
  float extent = scroll->spacing;
  for (const engine::Transform* child : object.transform().children()) {
    if (!child->gameObject().activeInHierarchy()) continue;
    const auto* r = _parts.Of(child->gameObject()).rect;
    extent += (r ? (across ? r->size.x : r->size.y) : 0.0f) + scroll->spacing;
  }
  const float maxScroll = std::max(0.0f, extent - (across ? view.Size().x : view.Size().y));
  _scrollMax.emplace_back(scroll, maxScroll);
  const float offset = std::clamp(scroll->scroll, 0.0f, maxScroll);
  float cursor = scroll->spacing;
  for (const engine::Transform* child : object.transform().children()) {
    const engine::GameObject& item = child->gameObject();
    if (!item.activeInHierarchy()) continue;
    const auto* r = _parts.Of(item).rect;
    UiBox placed = r ? UiLayout::Place(view, r->anchor, r->pivot, r->anchoredPosition, r->size) : view;
    const glm::vec2 size = placed.Size();
    if (across) {
      placed = placed.Offset({view.min.x + cursor - offset - placed.min.x, 0.0f});
      cursor += size.x + scroll->spacing;
    } else {
      placed = placed.Offset({0.0f, view.max.y - cursor + offset - placed.max.y});
      cursor += size.y + scroll->spacing;
    }
    Visit(item, placed, fit, childClip, disabled, pressed, childShift, &placed);
  }
  ScrollHint hint;
  hint.view = scroll;
  hint.box = childClip;
  hint.horizontal = across;
  // A sign only where a card is really hidden, not for the gap and a sliver at the end.
  const float hidden = scroll->spacing + kScrollSliver;
  hint.before = offset > hidden;
  hint.after = offset < maxScroll - hidden;
  hint.scale = node.scale;
  hint.lastNode = _nodes.size() - 1;
  _scrollHints.push_back(hint);
  _zoom = outer;
}

void UiRenderer::VisitWorld(const engine::GameObject& object, const WorldView& seen, bool disabled) {
  if (!object.activeInHierarchy()) return;
  const Widgets widgets = _parts.Of(object);
  if (const auto* rect = widgets.rect) {
    const std::optional<WorldPlacement> placed = UiLayout::PlaceInWorld(
        seen, object.transform().position(), rect->pivot, rect->anchoredPosition, rect->size);
    if (!placed) return;  // behind the camera, and so is everything it holds
    UiNode node;
    node.object = const_cast<engine::GameObject*>(&object);
    node.box = placed->box;
    node.clip = {glm::vec2(0.0f), seen.viewport};
    node.scale = placed->pointsPerUnit;
    node.world = true;
    static_cast<Widgets&>(node) = widgets;
    if (const auto* button = node.button; Enabled(button)) disabled = disabled || !button->interactable;
    node.disabled = disabled;
    _nodes.push_back(node);
  }
  for (const engine::Transform* child : object.transform().children()) VisitWorld(child->gameObject(), seen, disabled);
}

void UiRenderer::KeepLegible(std::size_t first, const WorldView& seen, glm::vec3 anchor) {
  const glm::vec2 window = seen.viewport;
  if (first >= _nodes.size()) return;
  const std::optional<glm::vec3> at = UiLayout::Project(seen, anchor);
  if (!at) return;
  // A bar seen from far away (a grown hero's camera, a wide window) would shrink below reading
  // size with the arena: below a floor it keeps its size on screen, growing away from its owner.
  // A landscape window shows the arena smaller (the camera keeps its vertical view), so the
  // floor comes down with it part of the way: bars stay readable without dwarfing the fighters.
  const float flatter = window.x > window.y ? std::sqrt(window.y / window.x) : 1.0f;
  const float floor = kWorldPointsPerUnitFloor * std::min(window.x, window.y) * flatter;
  float boost = floor / std::max(_nodes[first].scale, 1e-4f);
  // Whatever the shape of the window, none of its words is drawn smaller than a reading size.
  for (std::size_t i = first; i < _nodes.size(); ++i) {
    const auto* text = _nodes[i].text;
    if (!Enabled(text) || text->text.empty() || text->fontSize <= 0.0f) continue;
    const float drawn = TextPoints(_nodes[i]);
    if (drawn > 0.0f) boost = std::max(boost, kLeastTextPoints / drawn);
  }
  if (boost <= 1.0f) return;
  const glm::vec2 origin(at->x, at->y);
  for (std::size_t i = first; i < _nodes.size(); ++i) {
    UiNode& n = _nodes[i];
    const glm::vec2 centre = origin + (n.box.Center() - origin) * boost;
    const glm::vec2 half = n.box.Size() * 0.5f * boost;
    n.box = {centre - half, centre + half};
    n.scale *= boost;
  }
}

bool UiRenderer::ReachesClip(const UiNode& node) {
  constexpr float kMargin = 64.0f;  // window points
  const UiBox box = node.box.Offset(node.shift);
  const glm::vec2 reach = box.Size() + glm::vec2(kMargin);
  return box.max.x + reach.x >= node.clip.min.x && box.min.x - reach.x <= node.clip.max.x &&
         box.max.y + reach.y >= node.clip.min.y && box.min.y - reach.y <= node.clip.max.y;
}

bool UiRenderer::Draws(const UiNode& node) {
  const auto* image = node.image;
  const auto* text = node.text;
  return (Enabled(image) && image->color.a > 0.0f) || Enabled(node.slider) ||
         (Enabled(text) && !text->text.empty());
}

void UiRenderer::RiseClearOfBars(glm::vec2 window) {
  std::vector<UiBox> bars;
  for (const WorldRoot& r : _worldRoots) {
    if (r.risesClear) continue;
    for (std::size_t i = r.first; i < r.end; ++i) {
      if (Draws(_nodes[i])) bars.push_back(_nodes[i].box);
    }
  }
  if (bars.empty()) return;
  // A damage number lands on or near its victim's bar: drawn just above whatever it would cover.
  for (const WorldRoot& r : _worldRoots) {
    if (!r.risesClear || r.first == r.end) continue;
    UiBox whole = _nodes[r.first].box;
    for (std::size_t i = r.first; i < r.end; ++i) {
      whole = {glm::min(whole.min, _nodes[i].box.min), glm::max(whole.max, _nodes[i].box.max)};
    }
    const glm::vec2 shift = UiLayout::RiseClear(whole, bars, window.y);
    for (std::size_t i = r.first; i < r.end; ++i) _nodes[i].box = _nodes[i].box.Offset(shift);
  }
}

// Gives null for an object that produced no node in the last layout, for instance an inactive one,
// so callers must check.
const UiNode* UiRenderer::Find(const engine::GameObject* object) const {
  for (const UiNode& n : _nodes) {
    if (n.object == object) return &n;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hit tests

float UiRenderer::ScrollMax(const engine::ScrollView* view) const {
  for (const auto& [v, max] : _scrollMax) {
    if (v == view) return max;
  }
  return 0.0f;
}

const engine::ScrollView* UiRenderer::ScrollAbove(const engine::GameObject& object) {
  for (const engine::Transform* t = object.transform().parent(); t; t = t->parent()) {
    if (const engine::ScrollView* sv = ScrollContentOf(t->gameObject())) return sv;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drawing

ImFont* UiRenderer::FontFor(float pixels, std::string_view text) const {
  if (_fonts.empty()) return ImGui::GetFont();
  const bool extended = NeedsExtendedLatin(text);
  const Font* best = nullptr;
  for (const Font& f : _fonts) {
    if (extended && !f.extendedLatin) continue;
    best = &f;
    // Sizes are stored in ascending order, and a font may be stretched by about a tenth. Text at
    // 30 needs 27, so the 28 font serves; if no size suffices, the largest permitted one is kept.
    // Extended Latin at 60 therefore uses the 42 font when all sizes are loaded.
    if (f.size >= pixels * 0.9f) break;
  }
  return best ? best->font : _fonts.back().font;
}

float UiRenderer::FittedPixels(const std::string& text, float pixels, float room) const {
  if (text.empty() || !ImGui::GetCurrentContext()) return pixels;
  ImFont* font = FontFor(pixels, text);
  // A line too wide for its box shrinks the whole text to fit, down to about half.
  float widest = 0.0f;
  const char* end = text.c_str() + text.size();
  for (const char* a = text.c_str(); a <= end;) {
    const char* b = std::find(a, end, '\n');
    widest = std::max(widest, font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, a, b).x);
    a = b + 1;
  }
  if (room > 1.0f && widest > room) pixels *= std::max(0.55f, room / widest);
  return pixels;
}

float UiRenderer::TextPoints(const UiNode& node) const {
  const auto* text = node.text;
  if (!Enabled(text) || text->text.empty()) return 0.0f;
  return FittedPixels(text->text, text->fontSize * node.scale, node.box.Size().x);
}

static_assert(sizeof(ImDrawIdx) == sizeof(unsigned short), "outline stamps keep Dear ImGui's 16-bit indices");

void UiRenderer::DrawOutlinedLine(ImDrawList& list, const ImFont& font, float pixels, glm::vec2 at, float r,
                                  glm::vec4 color, const char* a, const char* b) const {
  // A drop shadow, eight copies round the line for the outline, then the line itself: the glyphs
  // are laid out once and their quads stamped at each place, as far as the glyph loop would put
  // them there (it starts each line on a whole pixel).
  struct Stamp {
    glm::vec2 offset;
    ImU32 col;
  };
  Stamp stamps[10];
  stamps[0] = {{0.0f, r * 1.6f}, Col(kInk, color.a * 0.55f)};
  for (int k = 0; k < 8; ++k) {
    const float ang = static_cast<float>(k) * kPi * 0.25f;
    stamps[1 + k] = {{std::cos(ang) * r, std::sin(ang) * r}, Col(kInk, color.a * 0.92f)};
  }
  stamps[9] = {{0.0f, 0.0f}, Col(color)};

  // Laid out against the clip widened by the stamps' reach, so a glyph one of them moves into
  // view is there; the draw command still cuts everything to the real clip.
  const ImVec2 lo = list.GetClipRectMin(), hi = list.GetClipRectMax();
  const float reach = 2.0f * r + 2.0f;
  const ImVec4 wide(lo.x - reach, lo.y - reach, hi.x + reach, hi.y + reach);
  const int firstVertex = list.VtxBuffer.Size, firstIndex = list.IdxBuffer.Size;
  const auto base = static_cast<unsigned>(list._VtxCurrentIdx);
  font.RenderText(&list, pixels, ImVec2(at.x, at.y), IM_COL32_WHITE, wide, a, b);
  const int vertices = list.VtxBuffer.Size - firstVertex, indices = list.IdxBuffer.Size - firstIndex;
  if (vertices == 0) return;
  _stampVertices.assign(list.VtxBuffer.Data + firstVertex, list.VtxBuffer.Data + firstVertex + vertices);
  _stampIndices.resize(static_cast<std::size_t>(indices));
  for (int i = 0; i < indices; ++i) _stampIndices[static_cast<std::size_t>(i)] = list.IdxBuffer.Data[firstIndex + i] - base;
  list.VtxBuffer.shrink(firstVertex);
  list.IdxBuffer.shrink(firstIndex);
  list._VtxWritePtr = list.VtxBuffer.Data + firstVertex;
  list._IdxWritePtr = list.IdxBuffer.Data + firstIndex;
  list._VtxCurrentIdx = base;
  list.CmdBuffer.back().ElemCount -= static_cast<unsigned>(indices);

  const glm::vec2 pen(std::floor(at.x), std::floor(at.y));
  for (const Stamp& st : stamps) {
    if ((st.col & IM_COL32_A_MASK) == 0) continue;
    const glm::vec2 moved = glm::floor(at + st.offset) - pen;
    list.PrimReserve(indices, vertices);
    const auto start = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (const ImDrawVert& v : _stampVertices) {
      *list._VtxWritePtr++ = {ImVec2(v.pos.x + moved.x, v.pos.y + moved.y), v.uv, st.col};
    }
    for (const ImDrawIdx i : _stampIndices) *list._IdxWritePtr++ = static_cast<ImDrawIdx>(start + i);
    list._VtxCurrentIdx += static_cast<unsigned>(vertices);
  }
}

void UiRenderer::DrawText(ImDrawList& list, const std::string& text, const UiBox& box, float pixels, glm::vec4 color,
                          int align, bool outline) const {
  if (text.empty() || pixels < 4.0f || color.a <= 0.0f) return;
  pixels = FittedPixels(text, pixels, box.Size().x);
  ImFont* font = FontFor(pixels, text);
  std::vector<std::pair<const char*, const char*>> lines;
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  for (const char* a = begin; a <= end;) {
    const char* b = std::find(a, end, '\n');
    lines.emplace_back(a, b);
    a = b + 1;
  }

  const float lineHeight = pixels;
  float y = box.Center().y - lineHeight * static_cast<float>(lines.size()) * 0.5f;
  const float r = std::max(1.0f, pixels * 0.06f);
  for (const auto& [a, b] : lines) {
    const float w = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, a, b).x;
    float x = box.Center().x - w * 0.5f;
    if (align == static_cast<int>(engine::Text::Align::Left)) x = box.min.x;
    if (align == static_cast<int>(engine::Text::Align::Right)) x = box.max.x - w;
    if (outline) {
      DrawOutlinedLine(list, *font, pixels, {x, y}, r, color, a, b);
    } else {
      list.AddText(font, pixels, ImVec2(x, y), Col(color), a, b);
    }
    y += lineHeight;
  }
}

void UiRenderer::Draw(const engine::Scene& scene, const CameraView& camera, glm::vec2 window,
                      const std::vector<EdgeArrow>& arrows) {
  _drawn.held = false;
  if (!ImGui::GetCurrentContext()) return;
  Layout(scene, camera, window);
  _drawn = {true, &scene, camera, window, scene.time().frameCount(), scene.time().realtime()};
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  const double now = scene.time().realtime();  // the caret blinks over a paused game too
  // Arrows go over the arena's bars and under the screen's panels, and keep off the panels.
  const std::vector<EdgeArrow> placed = PlaceArrows(arrows, window);
  for (std::size_t i = 0; i < _nodes.size(); ++i) {
    if (i == _worldNodes) {
      for (const EdgeArrow& a : placed) DrawArrow(list, a);
    }
    // A bar over something well off screen shows nothing inside its clip (the window): its shapes
    // would only be built, sent and cut away. Shadows, glows and long names reach past a box, so
    // it counts as off screen only when it is more than its own size and a margin away.
    if (i < _worldNodes && !ReachesClip(_nodes[i])) continue;
    DrawNode(list, _nodes[i], window, now);
    for (const ScrollHint& h : _scrollHints) {
      if (h.lastNode == i) DrawScrollHint(list, h);
    }
  }
  if (_worldNodes >= _nodes.size()) {
    for (const EdgeArrow& a : placed) DrawArrow(list, a);
  }
}

std::vector<EdgeArrow> UiRenderer::PlaceArrows(const std::vector<EdgeArrow>& arrows, glm::vec2 window) const {
  std::vector<UiLayout::EdgePoint> wanted;
  wanted.reserve(arrows.size());
  for (const EdgeArrow& a : arrows) wanted.push_back({a.position, a.angle});
  const std::vector<UiLayout::PlacedArrow> placed =
      UiLayout::PlaceArrows(window, wanted, KeepClearBoxes(window), kArrowRadius, SceneRenderer::kArrowMargin);
  std::vector<EdgeArrow> out;
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    if (placed[i].joined >= 0) continue;
    EdgeArrow a = arrows[i];
    a.position = placed[i].position;
    a.count = placed[i].count;
    out.push_back(a);
  }
  return out;
}

glm::vec2 UiRenderer::StickKnob(const engine::Joystick& stick, const UiNode& node, glm::vec2 window) {
  // At full deflection the knob sits `radius` from the base's centre, where the finger is (the
  // base follows a finger that goes further).
  return StickBase(stick, node, window).Center() +
         glm::vec2(stick.Horizontal(), -stick.Vertical()) * stick.radius * node.scale;
}

UiBox UiRenderer::StickBase(const engine::Joystick& stick, const UiNode& node, glm::vec2 window) {
  const UiBox box = node.box.Offset(node.shift);
  const glm::vec2 half = box.Size() * 0.5f;
  if (stick.pressed()) {
    // The floating stick's base follows where the finger came down.
    const glm::vec2 c = node.canvasOffset + stick.dragOrigin() * node.scale;
    return {c - half, c + half};
  }
  if (window.x <= window.y) return box;
  // At rest in landscape the base waits in the bottom corner of its side, where the thumb is,
  // rather than under the hero in the middle of the play field.
  const float across = stick.side == engine::Joystick::Side::Right ? 0.8f : 0.2f;
  // Moves the base sideways only: on the left of a window 1600 wide its centre goes to 320, and
  // its height stays as laid out.
  return box.Offset({window.x * across - box.Center().x, 0.0f});
}

void UiRenderer::DrawNode(ImDrawList& list, const UiNode& node, glm::vec2 window, double now) {
  const engine::GameObject& o = *node.object;
  // Decoration sizes are in canvas pixels; on a world canvas one of them is a centimetre.
  const float unit = node.world ? node.scale * 0.01f : node.scale;
  const auto tint = [&](glm::vec4 c) { return node.disabled ? Greyed(c) : c; };
  UiBox box = node.box.Offset(node.shift);

  const auto* stick = node.stick;
  if (Enabled(stick)) box = StickBase(*stick, node, window);

  list.PushClipRect(V(node.clip.min), V(node.clip.max), true);
  const glm::vec2 size = box.Size();

  const auto* picture = node.image;
  const auto texture = picture && !picture->imageId.empty() ? _images.find(picture->imageId) : _images.end();
  if (texture != _images.end() && Enabled(picture) && picture->color.a > 0.0f) {
    // A picture: drawn whole, tinted (a dark tint leaves its silhouette).
    const float rounding = std::min(std::min(size.x, size.y) * 0.2f, 16.0f * unit);
    list.AddImageRounded(reinterpret_cast<ImTextureID>(texture->second), V(box.min), V(box.max), ImVec2(0, 0),
                         ImVec2(1, 1), Col(tint(picture->color)), rounding);
  } else if (const auto* img = picture; Enabled(img) && img->color.a > 0.0f) {
    const glm::vec4 c = tint(img->color);
    const bool partial = img->fillAmount < 0.999f;
    if (partial) {
      list.PushClipRect(V(box.min), ImVec2(box.min.x + size.x * std::clamp(img->fillAmount, 0.0f, 1.0f), box.max.y), true);
    }
    const auto* button = node.button;
    if (Enabled(button) && img->shape != engine::Image::Shape::Circle && img->shape != engine::Image::Shape::Icon) {
      // A raised face on a darker lip; held down, the face sinks onto it.
      const float lip = std::clamp(size.y * 0.09f, 2.0f, 7.0f * unit);
      const float rounding = std::min(size.y * 0.32f, 24.0f * unit);
      const float sink = node.pressed ? lip * 0.8f : 0.0f;
      list.AddRectFilled(V(box.min + glm::vec2(0, lip * 0.6f)), V(box.max + glm::vec2(0, lip * 0.9f)),
                         Col(glm::vec4(0, 0, 0, 0.28f * c.a)), rounding);
      list.AddRectFilled(V(box.min + glm::vec2(0, lip)), V(box.max), Col(Shade(c, 0.62f)), rounding);
      const UiBox face{box.min + glm::vec2(0, sink), box.max - glm::vec2(0, lip - sink)};
      list.AddRectFilled(V(face.min), V(face.max), Col(c), rounding);
      const float inset = std::min(4.0f * unit, face.Size().y * 0.15f);
      list.AddRectFilled(V(face.min + glm::vec2(inset, inset * 0.75f)),
                         V(glm::vec2(face.max.x - inset, face.min.y + face.Size().y * 0.46f)),
                         Col(glm::vec4(1, 1, 1, 0.2f * c.a)), std::max(0.0f, rounding - inset));
    } else {
      switch (img->shape) {
        case engine::Image::Shape::Rect:
          list.AddRectFilled(V(box.min), V(box.max), Col(c));
          break;
        case engine::Image::Shape::Rounded: {
          const float rounding = std::min(std::min(size.x, size.y) * 0.3f, 20.0f * unit);
          if (c.a > 0.3f) {
            list.AddRectFilled(V(box.min + glm::vec2(0, 3.0f * unit)), V(box.max + glm::vec2(0, 3.0f * unit)),
                               Col(glm::vec4(0, 0, 0, 0.22f * c.a)), rounding);
          }
          list.AddRectFilled(V(box.min), V(box.max), Col(c), rounding);
          if (c.a > 0.3f && size.y > 12.0f) {
            list.AddRect(V(box.min + glm::vec2(0.5f)), V(box.max - glm::vec2(0.5f)),
                         Col(glm::vec4(1, 1, 1, 0.13f * c.a)), rounding, 0, std::max(1.0f, 1.5f * unit));
          }
          break;
        }
        case engine::Image::Shape::Circle: {
          const float r = std::min(size.x, size.y) * 0.5f;
          const int segments = std::clamp(static_cast<int>(r * 0.8f), 16, 64);
          list.AddCircleFilled(V(box.Center()), r, Col(c), segments);
          break;
        }
        case engine::Image::Shape::Vignette: {
          // A glow creeping in from every edge of the window: layered bands ease it in towards the rim.
          const glm::vec3 rgb(c);
          const float w = window.x, h = window.y;
          for (const auto& [depth, share] : {std::pair{0.34f, 0.45f}, std::pair{0.15f, 0.35f}, std::pair{0.05f, 0.4f}}) {
            const ImU32 edge = Col(glm::vec4(rgb, c.a * share)), clear = Col(glm::vec4(rgb, 0.0f));
            const float band = std::min(w, h) * depth;
            list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, band), edge, edge, clear, clear);
            list.AddRectFilledMultiColor(ImVec2(0, h - band), ImVec2(w, h), clear, clear, edge, edge);
            list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(band, h), edge, clear, clear, edge);
            list.AddRectFilledMultiColor(ImVec2(w - band, 0), ImVec2(w, h), clear, edge, edge, clear);
          }
          break;
        }
        case engine::Image::Shape::Icon: {
          const glm::vec2 cc = box.Center();
          const float r = std::min(size.x, size.y) * 0.5f;
          if (img->icon == "coin") {
            list.AddCircleFilled(V(cc + glm::vec2(0, r * 0.12f)), r, Col(Shade(c, 0.55f)), 32);
            list.AddCircleFilled(V(cc), r, Col(Shade(c, 0.78f)), 32);
            list.AddCircleFilled(V(cc), r * 0.8f, Col(c), 32);
            list.AddCircle(V(cc), r * 0.62f, Col(Shade(c, 0.8f)), 32, std::max(1.0f, r * 0.09f));
            list.AddRectFilled(V(cc - glm::vec2(r * 0.12f, r * 0.36f)), V(cc + glm::vec2(r * 0.12f, r * 0.36f)),
                               Col(Shade(c, 0.72f)), r * 0.1f);
            list.AddCircleFilled(V(cc + glm::vec2(-r * 0.38f, -r * 0.4f)), r * 0.14f, Col(glm::vec4(1, 1, 1, 0.75f * c.a)), 12);
          } else if (img->icon == "lock") {
            const glm::vec2 shackle = cc + glm::vec2(0, -r * 0.18f);
            const float sr = r * 0.42f, thick = r * 0.2f;
            list.PathArcTo(V(shackle), sr, kPi, 2.0f * kPi, 16);
            list.PathLineTo(V(shackle + glm::vec2(sr, r * 0.3f)));
            list.PathStroke(Col(Shade(c, 0.8f)), 0, thick);
            list.PathLineTo(V(shackle + glm::vec2(-sr, r * 0.3f)));
            list.PathLineTo(V(shackle + glm::vec2(-sr, 0)));
            list.PathStroke(Col(Shade(c, 0.8f)), 0, thick);
            const UiBox body{cc + glm::vec2(-r * 0.7f, -r * 0.02f), cc + glm::vec2(r * 0.7f, r * 0.85f)};
            list.AddRectFilled(V(body.min), V(body.max), Col(c), r * 0.18f);
            const glm::vec2 hole = body.Center() + glm::vec2(0, -r * 0.08f);
            list.AddCircleFilled(V(hole), r * 0.14f, Col(Shade(c, 0.35f)), 12);
            list.AddTriangleFilled(V(hole + glm::vec2(-r * 0.09f, 0)), V(hole + glm::vec2(r * 0.09f, 0)),
                                   V(hole + glm::vec2(0, r * 0.32f)), Col(Shade(c, 0.35f)));
          } else if (img->icon == "skull") {
            // Cranium, jaw with teeth gaps, two hollow eyes and a nose: a danger mark.
            const ImU32 bone = Col(c), hollow = Col(glm::vec4(0.12f, 0.02f, 0.04f, c.a));
            list.AddCircleFilled(V(cc + glm::vec2(0, -r * 0.12f)), r * 0.78f, bone, 24);
            list.AddRectFilled(V(cc + glm::vec2(-r * 0.45f, r * 0.3f)), V(cc + glm::vec2(r * 0.45f, r * 0.9f)), bone, r * 0.15f);
            for (float x : {-0.15f, 0.15f})
              list.AddLine(V(cc + glm::vec2(r * x, r * 0.62f)), V(cc + glm::vec2(r * x, r * 0.92f)), hollow, std::max(1.0f, r * 0.1f));
            for (float x : {-0.32f, 0.32f}) list.AddCircleFilled(V(cc + glm::vec2(r * x, -r * 0.1f)), r * 0.22f, hollow, 12);
            list.AddTriangleFilled(V(cc + glm::vec2(0, r * 0.12f)), V(cc + glm::vec2(-r * 0.1f, r * 0.34f)),
                                   V(cc + glm::vec2(r * 0.1f, r * 0.34f)), hollow);
          } else {
            list.AddCircleFilled(V(cc), r, Col(c), 24);
          }
          break;
        }
      }
    }
    if (partial) list.PopClipRect();
  }

  if (const auto* slider = node.slider; Enabled(slider)) {
    const float rounding = size.y * 0.5f;
    const glm::vec4 back = tint(slider->backgroundColor);
    if (back.a > 0.0f) {
      list.AddRectFilled(V(box.min), V(box.max), Col(back), rounding);
      list.AddRect(V(box.min), V(box.max), Col(glm::vec4(glm::vec3(kInk), 0.6f * back.a)), rounding, 0,
                   std::max(1.0f, 1.5f * unit));
    }
    const float v = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
    const glm::vec4 fill = tint(slider->fillColor);
    if (v > 0.0f && fill.a > 0.0f) {
      // The fill keeps its rounded end; only a sliver thinner than the bar is tall is cut square.
      const float width = size.x * v;
      const bool sliver = width < size.y;
      const glm::vec2 end(sliver ? box.max.x : box.min.x + width, box.max.y);
      if (sliver) list.PushClipRect(V(box.min), ImVec2(box.min.x + width, box.max.y), true);
      list.AddRectFilled(V(box.min), V(end), Col(fill), rounding);
      list.AddRectFilled(V(box.min + glm::vec2(rounding * 0.6f, size.y * 0.14f)),
                         V(glm::vec2(end.x - rounding * 0.6f, box.min.y + size.y * 0.42f)),
                         Col(glm::vec4(1, 1, 1, 0.28f * fill.a)), rounding * 0.4f);
      if (sliver) list.PopClipRect();
    }
  }

  if (const auto* field = node.field; Enabled(field)) {
    const engine::TextEdit& edit = _interaction.edit;
    const bool focused = _interaction.focus.Get() == field && _interaction.typing;
    const std::string& shown = focused ? edit.text() : field->text();
    const float px = size.y * 0.5f;
    const float pad = size.y * 0.25f;
    const UiBox inner{box.min + glm::vec2(pad, 0), box.max - glm::vec2(pad, 0)};
    const int left = static_cast<int>(engine::Text::Align::Left);
    ImFont* font = FontFor(px, shown);
    if (focused && edit.allSelected()) {
      // Select-all shows as a highlight behind the text: typing replaces it.
      const float w = std::min(font->CalcTextSizeA(px, FLT_MAX, 0.0f, shown.c_str()).x, inner.Size().x);
      list.AddRectFilled(ImVec2(inner.min.x - 2.0f, box.min.y + size.y * 0.2f),
                         ImVec2(inner.min.x + w + 2.0f, box.max.y - size.y * 0.2f), Col({0.45f, 0.7f, 1.0f, 0.55f}),
                         3.0f * unit);
    }
    if (shown.empty() && !focused) {
      DrawText(list, field->placeholder, inner, px, {0.45f, 0.45f, 0.52f, 1.0f}, left, false);
    } else {
      DrawText(list, shown, inner, px, {0.12f, 0.1f, 0.2f, 1.0f}, left, false);
    }
    if (focused) {
      list.AddRect(V(box.min), V(box.max), Col({1.0f, 0.8f, 0.2f, 1.0f}), std::min(size.y * 0.3f, 20.0f * unit), 0,
                   std::max(2.0f, 3.0f * unit));
      if (std::fmod(now, 1.0) < 0.6 && !edit.allSelected()) {
        const std::size_t caret = std::min(edit.caret(), shown.size());
        const char* text = shown.c_str();
        const float w = std::min(font->CalcTextSizeA(px, FLT_MAX, 0.0f, text, text + caret).x, inner.Size().x);
        const float x = inner.min.x + w + 1.0f;
        list.AddLine(ImVec2(x, box.min.y + size.y * 0.22f), ImVec2(x, box.max.y - size.y * 0.22f),
                     Col({0.12f, 0.1f, 0.2f, 1.0f}), std::max(1.5f, 2.0f * unit));
      }
      if (edit.atLimit()) {
        // Under the field: why the letters stopped coming.
        const std::string note = std::to_string(edit.limit()) + " letters at most";
        const float notePx = std::max(12.0f, size.y * 0.36f);
        const UiBox noteBox{{box.min.x, box.max.y + 4.0f * unit}, {box.max.x, box.max.y + 4.0f * unit + notePx * 1.1f}};
        DrawText(list, note, noteBox, notePx, edit.refused() ? glm::vec4(1.0f, 0.55f, 0.35f, 1.0f)
                                                              : glm::vec4(1.0f, 0.85f, 0.4f, 1.0f),
                 left, true);
      }
    }
  }

  if (const auto* text = node.text; Enabled(text)) {
    DrawText(list, text->text, box, text->fontSize * node.scale, tint(text->color), static_cast<int>(text->alignment),
             text->outline);
  }

  if (Enabled(stick)) {
    const glm::vec2 c = box.Center();
    const float baseR = std::min(size.x, size.y) * 0.5f;
    const float knobR = baseR * 0.42f;
    list.AddCircle(V(c), baseR, Col(glm::vec4(1, 1, 1, 0.55f)), 48, std::max(2.0f, 3.0f * unit));
    const glm::vec2 knob = StickKnob(*stick, node, window);
    list.AddCircleFilled(V(knob + glm::vec2(0, 4.0f * unit)), knobR, Col(glm::vec4(0, 0, 0, 0.25f)), 32);
    list.AddCircleFilled(V(knob), knobR, Col(glm::vec4(1, 1, 1, 0.92f)), 32);
    list.AddCircleFilled(V(knob), knobR * 0.62f, Col(kStickKnobCentre), 32);
  }

  // The keyboard and gamepad focus: a bright, gently pulsing ring around the widget.
  if (const engine::Component* f = _interaction.nav.focused(); _interaction.nav.visible && f && &f->gameObject() == &o &&
                                                                 !_interaction.typing) {
    const float grow = 6.0f * unit;
    const UiBox ring{box.min - glm::vec2(grow), box.max + glm::vec2(grow)};
    const float rounding = std::min(ring.Size().y * 0.35f, 28.0f * unit);
    const float pulse = 0.8f + 0.2f * static_cast<float>(std::sin(now * 6.0));
    list.AddRect(V(ring.min), V(ring.max), Col(kInk, 0.75f), rounding, 0, std::max(5.0f, 8.0f * unit));
    list.AddRect(V(ring.min), V(ring.max), Col({1.0f, 0.9f, 0.25f, pulse}), rounding, 0, std::max(3.0f, 4.5f * unit));
  }
  list.PopClipRect();
}

void UiRenderer::DrawScrollHint(ImDrawList& list, const ScrollHint& hint) const {
  if (!hint.before && !hint.after) return;
  const UiBox& b = hint.box;
  const glm::vec2 size = b.Size();
  if (size.x < 1.0f || size.y < 1.0f) return;
  // The view's own colour (its panel) deepens towards a hiding end, and a chevron there points on.
  glm::vec3 shade(kInk);
  if (const auto* img = hint.view->gameObject().GetComponent<engine::Image>(); Enabled(img)) shade = glm::vec3(img->color) * 0.8f;
  const float across = hint.horizontal ? size.y : size.x;  // the side the chevron stands on
  const float band = std::min(across * 0.32f, (hint.horizontal ? size.x : size.y) * 0.25f);
  const float inset = std::min(20.0f * hint.scale, across * 0.12f);  // clear of the panel's rounded corners
  const float arm = across * 0.1f;
  const float thick = std::max(3.0f, arm * 0.38f);
  list.PushClipRect(V(b.min), V(b.max), true);
  for (const bool after : {false, true}) {
    if (!(after ? hint.after : hint.before)) continue;
    const ImU32 edge = Col(glm::vec4(shade, 0.92f)), clear = Col(glm::vec4(shade, 0.0f));
    glm::vec2 tip, dir, side;  // the chevron's point, which way it points, and across it
    if (hint.horizontal) {
      const float x0 = after ? b.max.x - band : b.min.x, x1 = after ? b.max.x : b.min.x + band;
      list.AddRectFilledMultiColor(ImVec2(x0, b.min.y + inset), ImVec2(x1, b.max.y - inset), after ? clear : edge,
                                   after ? edge : clear, after ? edge : clear, after ? clear : edge);
      dir = {after ? 1.0f : -1.0f, 0.0f};
      tip = {after ? b.max.x - band * 0.32f : b.min.x + band * 0.32f, b.Center().y};
      side = {0.0f, 1.0f};
    } else {
      const float y0 = after ? b.max.y - band : b.min.y, y1 = after ? b.max.y : b.min.y + band;
      list.AddRectFilledMultiColor(ImVec2(b.min.x + inset, y0), ImVec2(b.max.x - inset, y1), after ? clear : edge,
                                   after ? clear : edge, after ? edge : clear, after ? edge : clear);
      dir = {0.0f, after ? 1.0f : -1.0f};
      tip = {b.Center().x, after ? b.max.y - band * 0.32f : b.min.y + band * 0.32f};
      side = {1.0f, 0.0f};
    }
    const ImVec2 points[] = {V(tip - dir * arm + side * arm * 1.5f), V(tip), V(tip - dir * arm - side * arm * 1.5f)};
    list.AddPolyline(points, 3, Col(kInk, 0.8f), 0, thick + 3.0f);
    list.AddPolyline(points, 3, Col(glm::vec4(1.0f)), 0, thick);
  }
  list.PopClipRect();
}

void UiRenderer::DrawArrow(ImDrawList& list, const EdgeArrow& arrow) const {
  const glm::vec2 d(std::cos(arrow.angle), std::sin(arrow.angle));
  const glm::vec2 side(-d.y, d.x);
  const auto tri = [&](float k, ImU32 col) {
    const glm::vec2 p = arrow.position;
    list.AddTriangleFilled(V(p + d * (20.0f * k)), V(p - d * (12.0f * k) + side * (16.0f * k)),
                           V(p - d * (12.0f * k) - side * (16.0f * k)), col);
  };
  list.AddCircleFilled(V(arrow.position - d * 4.0f), 21.0f, Col(glm::vec4(glm::vec3(kInk), 0.45f)), 24);
  tri(1.3f, Col(kInk, 0.9f));
  tri(1.0f, Col(arrow.color));
  if (arrow.count > 1) {
    // Several rivals that way, merged into one arrow: how many, on its back.
    const glm::vec2 c = arrow.position - d * 5.0f;
    DrawText(list, std::to_string(arrow.count), {c - glm::vec2(10.0f), c + glm::vec2(10.0f)}, 15.0f, glm::vec4(1.0f),
             static_cast<int>(engine::Text::Align::Center), true);
  }
}

}  // namespace render

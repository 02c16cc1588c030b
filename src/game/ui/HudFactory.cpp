/*
 * Assembles the game's widget trees in code and hands references to the components that later
 * drive them. Small helpers put one image, text, slider or button on an object, Widget places a
 * child rect under a parent, and the larger pieces are stacked from these. The template functions
 * create nothing when called: they return a lambda that makes a fresh tree in the scene it is
 * given. Build makes the canvases and stores these lambdas and references in UIManager,
 * LeaderboardUI and MenuFlow. Creation order matters throughout, because a later sibling is drawn
 * over an earlier one.
 */
#include "game/ui/HudFactory.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/ui/CharacterCardUI.h"
#include "game/ui/CharacterUi.h"
#include "game/ui/DamageUi.h"
#include "game/ui/LeaderboardElement.h"
#include "game/ui/LeaderboardUI.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/MobUi.h"
#include "game/ui/SliceableUi.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Scene;
using engine::Transform;

// Returns the component so that a caller can go on to set what this helper leaves alone, such as
// `icon` or `imageId`.
engine::Image& AddImage(GameObject& go, glm::vec4 color, engine::Image::Shape shape = engine::Image::Shape::Rounded) {
  auto& img = go.AddComponent<engine::Image>();
  img.color = color;
  img.shape = shape;
  return img;
}

engine::Text& AddText(GameObject& go, std::string text, float size, glm::vec4 color = Palette::Text,
                      engine::Text::Align align = engine::Text::Align::Center) {
  auto& t = go.AddComponent<engine::Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  return t;
}

engine::Slider& AddSlider(GameObject& go, glm::vec4 fill, glm::vec4 background) {
  auto& s = go.AddComponent<engine::Slider>();
  s.fillColor = fill;
  s.backgroundColor = background;
  // Sliders start full, which suits health. A bar that must start empty has to be reset by its
  // builder, as CharacterBarTemplate does for experience.
  s.SetValue(1.0f);
  return s;
}

// The image and the Button sit on one object and the label on a child. The returned Button also
// gives access to the object's transform, which Build uses to hang the unlock cost on its button.
engine::Button& AddButton(Scene& scene, Transform& parent, std::string name, std::string label, glm::vec2 anchor,
                          glm::vec2 offset, glm::vec2 size, glm::vec4 color, float fontSize = 36.0f) {
  GameObject& go = HudFactory::Widget(scene, parent, std::move(name), anchor, offset, size);
  AddImage(go, color);
  auto& b = go.AddComponent<engine::Button>();
  // Centred and as large as the button, so the centred text lands in the middle of it whatever the
  // button's size.
  GameObject& text = HudFactory::Widget(scene, go.transform(), "Label", {0.5f, 0.5f}, {0, 0}, size);
  AddText(text, std::move(label), fontSize);
  return b;
}

// A world-space bar: the root follows its owner; the parts sit above the owner's head.
struct BarParts {
  // Gets the bar's component and is what the template returns.
  GameObject* root;
  // Parent of the visible parts, so one local offset lifts them together.
  GameObject* frame;
};

// `height` goes on the frame and not on the root, which leaves the root's own position free to be
// the owner's. Callers pass 2.1 for characters, 2.6 for mobs and 1.5 for props. Sizes are a few
// units at most because these bars belong to the world canvas; the screen layout works in
// hundreds.
BarParts BuildBarFrame(Scene& scene, const char* name, float height) {
  GameObject& root = scene.CreateGameObject(name);
  root.SetLayer(5);  // UI
  GameObject& frame = HudFactory::Widget(scene, root.transform(), "Frame", {0.5f, 0.5f}, {0, 0}, {1.6f, 0.5f});
  frame.transform().SetLocalPosition({0.0f, height, 0.0f});
  return {&root, &frame};
}

// Takes the shared HealthBar type, so the character, mob and prop bars get the same parts. The two
// sliders cover the same rect, white first and red over it. If red stands at 0.5 while white is
// still at 0.8, the stretch between 0.5 and 0.8 shows white. `y` is the height of the whole group
// within the frame.
void AddHealthParts(Scene& scene, HealthBar& bar, Transform& frame, float y) {
  GameObject& white = HudFactory::Widget(scene, frame, "HealthWhite", {0.5f, 0.5f}, {0, y}, {1.5f, 0.22f});
  bar.healthBarWhite = engine::Ref<engine::Slider>(&AddSlider(white, Palette::HealthWhite, {0.05f, 0.05f, 0.08f, 0.85f}));
  GameObject& red = HudFactory::Widget(scene, frame, "Health", {0.5f, 0.5f}, {0, y}, {1.5f, 0.22f});
  // The background must stay fully transparent: a visible one would cover the white slider
  // beneath. The dark backing of the bar comes from the white slider.
  bar.healthBar = engine::Ref<engine::Slider>(&AddSlider(red, Palette::HealthRed, {0, 0, 0, 0}));
  // Created last so that the numbers are drawn over both sliders.
  GameObject& text = HudFactory::Widget(scene, frame, "HealthText", {0.5f, 0.5f}, {0, y}, {1.5f, 0.22f});
  bar.healthText = engine::Ref<engine::Text>(&AddText(text, "100/100", 0.18f));
}

}  // namespace

// The anchor picks a point of the parent and the offset moves from there in the parent's units. On
// a 720 x 960 canvas, anchor (1, 1) with offset (-110, -60) gives the point (610, 900). The pivot
// and `stretch` keep the UIRect's defaults, so a caller that needs others sets them on the
// returned object.
GameObject& HudFactory::Widget(Scene& scene, Transform& parent, std::string name, glm::vec2 anchor, glm::vec2 offset,
                               glm::vec2 size) {
  GameObject& go = scene.CreateGameObject(std::move(name), &parent);
  go.SetLayer(5);  // UI
  auto& rect = go.AddComponent<engine::UIRect>();
  rect.anchor = anchor;
  rect.anchoredPosition = offset;
  rect.size = size;
  return go;
}

// Finds the canvas through the vignette's parent, so it depends on Build having set
// `damageVignette`. The fallback object has no UIRect and is not put on the UI layer, so callers
// must not count on either.
GameObject& HudFactory::OverlayOverVignette(Scene& scene, UIManager& ui, std::string name) {
  Transform* canvas = ui.damageVignette ? ui.damageVignette->transform().parent() : nullptr;
  if (!canvas) return scene.CreateGameObject(std::move(name));
  GameObject& root = Widget(scene, *canvas, std::move(name), {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
  root.GetComponent<engine::UIRect>()->stretch = true;
  // A new child would otherwise be last and cover the whole HUD. With the vignette at index 0 the
  // overlay moves to 1, ahead of the timer and everything after it.
  root.transform().SetSiblingIndex(ui.damageVignette->transform().GetSiblingIndex() + 1);
  return root;
}

engine::Image& HudFactory::AddImageTo(GameObject& go, glm::vec4 color, engine::Image::Shape shape) {
  return AddImage(go, color, shape);
}

engine::Text& HudFactory::AddTextTo(GameObject& go, std::string text, float size, glm::vec4 color,
                                    engine::Text::Align align) {
  return AddText(go, std::move(text), size, color, align);
}

// Public way to the file's own AddButton. Unlike there, the font size has no default here.
engine::Button& HudFactory::AddTextButton(Scene& scene, Transform& parent, std::string name, std::string label,
                                          glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, glm::vec4 color,
                                          float fontSize) {
  return AddButton(scene, parent, std::move(name), std::move(label), anchor, offset, size, color, fontSize);
}

// The parts are stacked by their y offsets. Health, 0.22 high around 0.14, spans 0.03 to 0.25;
// experience, 0.12 high around -0.06, spans -0.12 to 0; the name starts at 0.32. The level tag
// ends at x = -0.79, just left of the bars' edge at -0.75. Changing one size or offset means
// checking its neighbours.
engine::Template HudFactory::CharacterBarTemplate() {
  return [](Scene& scene) -> GameObject& {
    BarParts parts = BuildBarFrame(scene, "CharacterUi", 2.1f);
    auto& bar = parts.root->AddComponent<CharacterUi>();
    Transform& f = parts.frame->transform();
    GameObject& name = Widget(scene, f, "Name", {0.5f, 0.5f}, {0, 0.46f}, {2.0f, 0.28f});
    bar.playerNameText = engine::Ref<engine::Text>(&AddText(name, "", 0.24f));
    // The level reads as a gold tag left of the health, the experience in numbers under its bar.
    GameObject& level = Widget(scene, f, "Level", {0.5f, 0.5f}, {-1.1f, 0.07f}, {0.62f, 0.34f});
    AddImage(level, Palette::Accent, engine::Image::Shape::Rounded);
    auto& levelText = AddText(level, "Lvl 1", 0.2f, {0.1f, 0.08f, 0.02f, 1.0f});
    // The near-black lettering stands out on the gold by itself, so this text goes without an
    // outline.
    levelText.outline = false;
    bar.levelText = engine::Ref<engine::Text>(&levelText);
    AddHealthParts(scene, bar, f, 0.14f);
    GameObject& xp = Widget(scene, f, "Xp", {0.5f, 0.5f}, {0, -0.06f}, {1.5f, 0.12f});
    bar.xpBar = engine::Ref<engine::Slider>(&AddSlider(xp, Palette::Xp, {0.05f, 0.05f, 0.08f, 0.85f}));
    // Undoes the full start from AddSlider, to agree with the "0/100" text below.
    bar.xpBar->SetValue(0.0f);
    GameObject& xpText = Widget(scene, f, "XpText", {0.5f, 0.5f}, {0, -0.25f}, {1.5f, 0.2f});
    bar.xpText = engine::Ref<engine::Text>(&AddText(xpText, "0/100", 0.17f, {0.75f, 0.9f, 1.0f, 1.0f}));
    return *parts.root;
  };
}

// With no name or experience to make room for, the badge and the health bar share the line y = 0.
engine::Template HudFactory::MobBarTemplate() {
  return [](Scene& scene) -> GameObject& {
    BarParts parts = BuildBarFrame(scene, "MobUi", 2.6f);
    auto& bar = parts.root->AddComponent<MobUi>();
    Transform& f = parts.frame->transform();
    GameObject& level = Widget(scene, f, "Level", {0.5f, 0.5f}, {-1.1f, 0.0f}, {0.62f, 0.34f});
    bar.levelBadge = engine::Ref<engine::Image>(&AddImage(level, Palette::Danger, engine::Image::Shape::Rounded));
    bar.levelText = engine::Ref<engine::Text>(&AddText(level, "Lvl 1", 0.2f));
    // A skull on a dark disc left of the badge: a mob above the hero's level. The bar shows it.
    // (Offsets on a world canvas are from the object's own place, which a child shares.)
    const glm::vec2 mark(-1.66f, 0.0f);
    GameObject& danger = Widget(scene, f, "Danger", {0.5f, 0.5f}, mark, {0.44f, 0.44f});
    AddImage(danger, {0.18f, 0.02f, 0.04f, 0.9f}, engine::Image::Shape::Circle);
    // Takes the same offset as the disc although it is the disc's child. With a zero offset it
    // would be drawn at the middle of the health bar, 1.66 units to the right of the disc.
    GameObject& skull = Widget(scene, danger.transform(), "Skull", {0.5f, 0.5f}, mark, {0.34f, 0.34f});
    AddImage(skull, {1.0f, 0.95f, 0.9f, 1.0f}, engine::Image::Shape::Icon).icon = "skull";
    // The skull is a child of the disc, so this one switch hides both. That is why the bar is
    // given the object and not one of its images.
    danger.SetActive(false);
    bar.dangerMark = engine::Ref<GameObject>(&danger);
    AddHealthParts(scene, bar, f, 0.0f);
    return *parts.root;
  };
}

engine::Template HudFactory::PropBarTemplate() {
  return [](Scene& scene) -> GameObject& {
    BarParts parts = BuildBarFrame(scene, "SliceableUi", 1.5f);
    auto& bar = parts.root->AddComponent<SliceableUi>();
    AddHealthParts(scene, bar, parts.frame->transform(), 0.0f);
    return *parts.root;
  };
}

// The number is a single object that carries its own text. DamageUi and FloatingNumber refer to
// that same Text, so the content and the motion act on one component.
engine::Template HudFactory::DamageNumberTemplate() {
  return [](Scene& scene) -> GameObject& {
    GameObject& root = scene.CreateGameObject("DamageUi");
    root.SetLayer(5);
    root.SetTag(engine::Canvas::kRiseClearTag);  // drawn above the bars it lands on, never over a name
    auto& rect = root.AddComponent<engine::UIRect>();
    rect.size = {1.0f, 0.4f};
    auto& text = AddText(root, "0", 0.36f, {1.0f, 0.93f, 0.3f, 1.0f});
    auto& ui = root.AddComponent<DamageUi>();
    ui.damageText = engine::Ref<engine::Text>(&text);
    auto& motion = root.AddComponent<FloatingNumber>();
    motion.text = engine::Ref<engine::Text>(&text);
    return root;
  };
}

engine::Template HudFactory::LeaderboardRowTemplate() {
  return [](Scene& scene) -> GameObject& {
    GameObject& row = scene.CreateGameObject("Row");
    row.SetLayer(5);
    auto& rect = row.AddComponent<engine::UIRect>();
    rect.size = {280.0f, 40.0f};
    // Anchor and pivot are both the top-left corner, so a row's position is measured from the top
    // left of the list, whatever height the row is later given.
    rect.anchor = {0.0f, 1.0f};
    rect.pivot = {0.0f, 1.0f};
    auto& element = row.AddComponent<LeaderboardElement>();
    element.bgImage = engine::Ref<engine::Image>(&AddImage(row, Palette::Panel));
    // The name stops short of the score, so a long one shrinks instead of running into it.
    GameObject& name = Widget(scene, row.transform(), "Name", {0.0f, 0.5f}, {93.0f, 0}, {172.0f, 36.0f});
    element.characterNameText =
        engine::Ref<engine::Text>(&AddText(name, "", 24.0f, Palette::Text, engine::Text::Align::Left));
    // In a row 280 wide the score spans 190 to 274 and the name 7 to 179, which leaves 11 units
    // between them. Widening either one uses up that gap.
    GameObject& size = Widget(scene, row.transform(), "Size", {1.0f, 0.5f}, {-48.0f, 0}, {84.0f, 36.0f});
    element.sizeText = engine::Ref<engine::Text>(&AddText(size, "", 22.0f, Palette::Accent, engine::Text::Align::Right));
    return row;
  };
}

// The lambda captures its arguments by value because it is stored and run long after this call
// returns; references would dangle by then.
engine::Template HudFactory::CardTemplate(int index, glm::vec4 color, std::string label) {
  return [index, color, label](Scene& scene) -> GameObject& {
    GameObject& card = scene.CreateGameObject(fmt::format("Card{}", index));
    card.SetLayer(5);
    auto& rect = card.AddComponent<engine::UIRect>();
    rect.size = {130.0f, 170.0f};
    // First child: the highlight, authored hidden.
    GameObject& highlight = Widget(scene, card.transform(), "Highlight", {0.5f, 0.5f}, {0, 0}, {146.0f, 186.0f});
    // The highlight is 146 x 186 and the face 130 x 170, so (146 - 130) / 2 = 8 units show on each
    // side as the rim.
    AddImage(highlight, Palette::Accent);
    highlight.SetActive(false);
    // The face is a sibling after the highlight, so the highlight shows as a rim behind it.
    GameObject& face = Widget(scene, card.transform(), "Face", {0.5f, 0.5f}, {0, 0}, {130.0f, 170.0f});
    AddImage(face, color);
    card.AddComponent<CharacterCardUI>();
    card.AddComponent<engine::Button>();
    // The hero's rendered portrait when the window has one, else a disc in the card's colour.
    GameObject& portrait = Widget(scene, card.transform(), "Portrait", {0.5f, 0.6f}, {0, 0}, {124.0f, 124.0f});
    AddImage(portrait, glm::vec4(1.0f), engine::Image::Shape::Circle).imageId = PortraitId(index);
    GameObject& name = Widget(scene, card.transform(), "Name", {0.5f, 0.0f}, {0, 26.0f}, {130.0f, 34.0f});
    AddText(name, label, 22.0f);
    return card;
  };
}

// CardTemplate and ShowLockedPortrait both build the id here, and it has to match the one the
// window layer registers. Look 3 gives "hero-portrait-3".
std::string HudFactory::PortraitId(int look) { return fmt::format("hero-portrait-{}", look); }

// Uses the anchor and size of the portrait in CardTemplate, so the picture keeps its place when
// the slot turns into a card. It adds a new child on every call, so call it once for a slot.
void HudFactory::ShowLockedPortrait(GameObject& slot, int index) {
  GameObject& shade = Widget(slot.scene(), slot.transform(), "Portrait", {0.5f, 0.6f}, {0, 0}, {124.0f, 124.0f});
  shade.transform().SetSiblingIndex(0);  // under the lock
  // Without the picture (no window) a dark panel stands in for it.
  AddImage(shade, {0.04f, 0.05f, 0.09f, 0.9f}, engine::Image::Shape::Rect).imageId = PortraitId(index);
}

// Has the same 130 x 170 size as a hero card, so both line up in one list. It carries no Button
// and knows no index; the portrait is added per slot by ShowLockedPortrait.
engine::Template HudFactory::EmptyCardTemplate() {
  return [](Scene& scene) -> GameObject& {
    GameObject& card = scene.CreateGameObject("EmptyCard");
    card.SetLayer(5);
    auto& rect = card.AddComponent<engine::UIRect>();
    rect.size = {130.0f, 170.0f};
    AddImage(card, {0.2f, 0.22f, 0.3f, 0.7f});
    GameObject& lock = Widget(scene, card.transform(), "Lock", {0.5f, 0.5f}, {0, 0}, {60.0f, 60.0f});
    AddImage(lock, {1, 1, 1, 0.6f}, engine::Image::Shape::Icon).icon = "lock";
    return card;
  };
}

// Sections run in drawing order, from the vignette at the back to the outcome panels in front.
// Locals such as `menu`, `play` and `confirm` are kept as references until the end, where MenuFlow
// receives them.
void HudFactory::Build(Scene& scene, UIManager& ui, int cardCount) {
  // Colours and names are paired by position, and the card loop wraps both at 8. Changing the
  // length of one table means changing the other and the loop's 8 with it.
  static const glm::vec4 kCardColors[] = {{0.95f, 0.45f, 0.2f, 1}, {0.25f, 0.55f, 0.95f, 1}, {0.55f, 0.8f, 0.25f, 1},
                                          {0.85f, 0.3f, 0.65f, 1}, {0.95f, 0.8f, 0.2f, 1},  {0.3f, 0.8f, 0.8f, 1},
                                          {0.6f, 0.4f, 0.9f, 1},   {0.9f, 0.25f, 0.3f, 1}};
  static const char* kCardNames[] = {"Blaze", "Tide", "Sprout", "Blossom", "Sunny", "Frost", "Shade", "Ember"};

  // World canvas: bars and numbers.
  GameObject& world = scene.CreateGameObject("WorldCanvas");
  world.AddComponent<engine::Canvas>().renderMode = engine::Canvas::RenderMode::WorldSpace;
  ui.worldCanvas = engine::Ref<Transform>(&world.transform());
  // Only the recipes are stored here; no bar or number exists until one is instantiated.
  ui.characterUiPrefab = CharacterBarTemplate();
  ui.mobUiPrefab = MobBarTemplate();
  ui.sliceableUiPrefab = PropBarTemplate();
  ui.damageUiPrefab = DamageNumberTemplate();

  // Screen canvas.
  GameObject& canvasObject = scene.CreateGameObject("Canvas");
  canvasObject.SetLayer(5);
  // The layout needs 720 x 960 at least; a taller or wider window gives it more room, so the
  // panels sit at the window's edges in portrait and landscape alike.
  auto& screenCanvas = canvasObject.AddComponent<engine::Canvas>();
  // The smaller of the two window-to-reference ratios sets the scale. A 1080 x 1920 window gives
  // min(1.5, 2) = 1.5, so the canvas measures 720 x 1280 units and the extra height becomes free
  // room.
  screenCanvas.scaleMode = engine::Canvas::ScaleMode::Expand;
  screenCanvas.referenceResolution = {720.0f, 960.0f};
  auto& canvasRect = canvasObject.AddComponent<engine::UIRect>();
  canvasRect.size = {720.0f, 1280.0f};
  Transform& canvas = canvasObject.transform();

  // Must remain the first child of the canvas: what is created after it is drawn over it, and
  // OverlayOverVignette places its layer relative to it.
  GameObject& vignette = Widget(scene, canvas, "DamageVignette", {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
  vignette.GetComponent<engine::UIRect>()->stretch = true;
  // Alpha starts at 0, so the vignette is present but invisible until its colour is changed.
  ui.damageVignette = engine::Ref<engine::Image>(&AddImage(vignette, {0.9f, 0.05f, 0.05f, 0.0f}, engine::Image::Shape::Vignette));

  // Top bar: timer in the middle, coins on the right.
  GameObject& timerBack = Widget(scene, canvas, "Timer", {0.5f, 1.0f}, {0, -60.0f}, {170.0f, 70.0f});
  AddImage(timerBack, Palette::Panel);
  timerBack.SetTag(engine::Canvas::kKeepClearTag);
  ui.timerText = engine::Ref<engine::Text>(&AddText(timerBack, "01:00", 44.0f));
  GameObject& coins = Widget(scene, canvas, "Coins", {1.0f, 1.0f}, {-110.0f, -60.0f}, {190.0f, 64.0f});
  AddImage(coins, Palette::Panel);
  coins.SetTag(engine::Canvas::kKeepClearTag);
  GameObject& coinIcon = Widget(scene, coins.transform(), "Icon", {0.0f, 0.5f}, {34.0f, 0}, {44.0f, 44.0f});
  AddImage(coinIcon, Palette::Accent, engine::Image::Shape::Icon).icon = "coin";
  // Within the 190 wide panel the icon spans 12 to 56 and this text 59 to 179. Right alignment
  // makes a longer amount grow towards the icon.
  GameObject& coinText = Widget(scene, coins.transform(), "Amount", {0.5f, 0.5f}, {24.0f, 0}, {120.0f, 60.0f});
  ui.coinText = engine::Ref<engine::Text>(&AddText(coinText, "0", 36.0f, Palette::Text, engine::Text::Align::Right));

  // Match HUD: leaderboard and joystick, shown when the match starts.
  GameObject& matchHud = Widget(scene, canvas, "MatchHud", {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
  matchHud.GetComponent<engine::UIRect>()->stretch = true;
  // Below the timer in the top-left corner, with room for eight rows; more rows shrink to fit.
  GameObject& board = Widget(scene, matchHud.transform(), "Leaderboard", {0.0f, 1.0f}, {152.0f, -283.0f}, {280.0f, 356.0f});
  board.SetTag(engine::Canvas::kKeepClearTag);
  auto& leaderboard = board.AddComponent<LeaderboardUI>();
  leaderboard.rankRowPrefab = LeaderboardRowTemplate();
  GameObject& rows = Widget(scene, board.transform(), "Rows", {0.0f, 1.0f}, {0, 0}, {280.0f, 356.0f});
  // Puts the list's top-left corner on the board's. With a centred pivot, the list would be
  // centred on that corner and hang half outside it.
  rows.GetComponent<engine::UIRect>()->pivot = {0.0f, 1.0f};
  auto& rowsScroll = rows.AddComponent<engine::ScrollView>();
  rowsScroll.horizontal = false;
  rowsScroll.spacing = 4.0f;
  // The scroll view is its own content here, unlike the card list below, since LeaderboardFit
  // shrinks the rows to fit this rect. LeaderboardUI gets the same transform and ranks the rows by
  // their sibling order in it.
  rowsScroll.content = engine::Ref<Transform>(&rows.transform());
  leaderboard.contentParent = engine::Ref<Transform>(&rows.transform());
  GameObject& stick = Widget(scene, matchHud.transform(), "Joystick", {0.5f, 0.0f}, {0, 260.0f}, {240.0f, 240.0f});
  AddImage(stick, {1, 1, 1, 0.25f}, engine::Image::Shape::Circle);
  ui.joystick = engine::Ref<engine::Joystick>(&stick.AddComponent<engine::Joystick>());
  // Besides hiding the HUD, this holds back LeaderboardUI's start until the match begins. Its rows
  // are made at that moment from the registered characters, so the names must be final by then.
  matchHud.SetActive(false);

  // Menu: name entry, hero cards, unlock, play.
  // Bottom right: the whole width in portrait; in landscape the hero stands clear beside it.
  GameObject& menu = Widget(scene, canvas, "Menu", {1.0f, 0.0f}, {0, 0}, {720.0f, 660.0f});
  // With its bottom-right corner as pivot and a zero offset, the menu sits exactly in the canvas
  // corner. A centred pivot would push it 360 units past the right edge and 330 below the bottom.
  menu.GetComponent<engine::UIRect>()->pivot = {1.0f, 0.0f};
  GameObject& nameRow = Widget(scene, menu.transform(), "Name", {0.5f, 1.0f}, {0, -40.0f}, {620.0f, 70.0f});
  AddImage(nameRow, Palette::Panel);
  // Three parts share the 620 wide row: the shown name spans 10 to 230, the input 265 to 495 and
  // the OK button 520 to 610.
  GameObject& nameShown = Widget(scene, nameRow.transform(), "Shown", {0.0f, 0.5f}, {120.0f, 0}, {220.0f, 60.0f});
  ui.nameText = engine::Ref<engine::Text>(&AddText(nameShown, "Player", 32.0f, Palette::Accent, engine::Text::Align::Left));
  GameObject& input = Widget(scene, nameRow.transform(), "Input", {0.5f, 0.5f}, {70.0f, 0}, {230.0f, 56.0f});
  AddImage(input, {1, 1, 1, 0.9f});
  auto& field = input.AddComponent<engine::InputField>();
  field.characterLimit = 16;
  field.placeholder = "Your name";
  ui.nameInputField = engine::Ref<engine::InputField>(&field);
  engine::Button& confirm = AddButton(scene, nameRow.transform(), "Confirm", "OK", {1.0f, 0.5f}, {-55.0f, 0}, {90.0f, 56.0f},
                                      Palette::Play, 28.0f);

  GameObject& cardsBack = Widget(scene, menu.transform(), "Cards", {0.5f, 1.0f}, {0, -200.0f}, {700.0f, 210.0f});
  AddImage(cardsBack, Palette::Panel);
  GameObject& content = Widget(scene, cardsBack.transform(), "Content", {0.0f, 0.5f}, {0, 0}, {700.0f, 190.0f});
  auto& scroll = cardsBack.AddComponent<engine::ScrollView>();
  scroll.content = engine::Ref<Transform>(&content.transform());
  // The same content transform goes to the scroll view and to UIManager, so cards put under it are
  // the ones that scroll.
  ui.scrollViewContentCharacter = engine::Ref<Transform>(&content.transform());
  GameObject& count = Widget(scene, menu.transform(), "Count", {0.0f, 1.0f}, {90.0f, -330.0f}, {140.0f, 50.0f});
  ui.propertyCountText = engine::Ref<engine::Text>(&AddText(count, "1/8", 30.0f));
  engine::Button& unlock = AddButton(scene, menu.transform(), "Unlock", "UNLOCK", {0.5f, 1.0f}, {60.0f, -340.0f},
                                     {300.0f, 80.0f}, {0.35f, 0.45f, 0.95f, 1.0f}, 32.0f);
  ui.openCharacterButton = engine::Ref<engine::Button>(&unlock);
  // A child of the button, so the cost moves and hides with it. It takes up x = 215 to 295 of the
  // button's 300.
  GameObject& cost = Widget(scene, unlock.transform(), "Cost", {1.0f, 0.5f}, {-45.0f, 0}, {80.0f, 50.0f});
  ui.unlockCostText = engine::Ref<engine::Text>(&AddText(cost, "0", 26.0f, Palette::Accent));
  engine::Button& play = AddButton(scene, menu.transform(), "Play", "TAP TO PLAY", {0.5f, 0.0f}, {0, 130.0f},
                                   {460.0f, 130.0f}, Palette::Play, 52.0f);

  // The tables repeat after eight cards but the index does not: card 9 is "Tide" in the second
  // colour again, yet its portrait is "hero-portrait-9". A count of 0 adds no templates.
  for (int i = 0; i < cardCount; ++i) {
    ui.characterCardPrefabs.push_back(CardTemplate(i, kCardColors[i % 8], kCardNames[i % 8]));
  }
  ui.emptyCardPrefab = EmptyCardTemplate();

  // Outcome panels: element 0 lose, element 1 win, both hidden.
  auto& flow = canvasObject.AddComponent<MenuFlow>();
  // `won` is both the flag and the position in the two lists, so `nextButtons` and
  // `conditionPanels` stay in step. Reversing the loop would put the victory panel where the
  // defeat panel is expected.
  for (int won = 0; won < 2; ++won) {
    GameObject& panel = Widget(scene, canvas, won ? "WinPanel" : "LosePanel", {0.5f, 0.5f}, {0, 0}, {600.0f, 520.0f});
    AddImage(panel, Palette::Panel);
    GameObject& title = Widget(scene, panel.transform(), "Title", {0.5f, 1.0f}, {0, -110.0f}, {560.0f, 120.0f});
    AddText(title, won ? "VICTORY!" : "DEFEATED", 84.0f, won ? Palette::Accent : Palette::Danger);
    engine::Button& next = AddButton(scene, panel.transform(), "Next", "NEXT MATCH", {0.5f, 0.0f}, {0, 110.0f},
                                     {380.0f, 110.0f}, Palette::Play, 44.0f);
    flow.nextButtons.emplace_back(&next);
    panel.SetActive(false);
    ui.conditionPanels.emplace_back(&panel);
  }
  flow.menuPanel = engine::Ref<GameObject>(&menu);
  flow.matchHud = engine::Ref<GameObject>(&matchHud);
  flow.playButton = engine::Ref<engine::Button>(&play);
  flow.confirmNameButton = engine::Ref<engine::Button>(&confirm);
}

}  // namespace game

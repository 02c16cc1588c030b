/*
 * Builds a small menu scene in memory, feeds it hand-made input states and checks where widgets
 * land and how they react, with no window or graphics context. A helper fills one InputState and
 * polls the input mapper, which works on the renderer's layout of the scene; widget events such as
 * clicks then run in the next engine frame, so checks on them step a frame first. Layout, scroll
 * position and stick direction can be read right after a poll. Canvas points count y upwards from
 * the bottom while window points count it downwards, and the helpers convert between the two.
 * World-space bars, key and gamepad focus, and text editing are covered on the same scene.
 */
#include "render/UiRenderer.h"

#include "app/InputMapper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace {

using engine::GameObject;
using render::InputState;
using render::UiNode;

// The UI's layout and the window layer's input mapping on it. A menu like the game's: a play button at the bottom, a locked button, a name field, a strip of
// cards, and a match HUD (hidden until the match) holding the joystick.
class UiRendererTest : public ::testing::Test {
 protected:
  // Creation order matters here: siblings are laid out in the order they are made, so the Play
  // button and its label come right after the canvas. Positions are reference pixels of a 720x1280
  // canvas, an anchor being a share of the parent: Play sits at (360, 130) and covers x 130 to
  // 590, y 65 to 195. Many expected numbers below follow from these rectangles, so moving a widget
  // means working them out again.
  UiRendererTest() {
    engine_.AddScene({"menu", [](engine::Scene&) {}});
    engine_.LoadScene(0);
    scene_ = engine_.activeScene();
    GameObject& canvas = scene_->CreateGameObject("Canvas");
    screen_ = &canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::UIRect>().size = {720, 1280};
    canvas_ = &canvas.transform();

    play_ = &AddButton("Play", {0.5f, 0.0f}, {0, 130}, {460, 130});
    play_->onClick.Subscribe([this] { ++playClicks_; });
    locked_ = &AddButton("Locked", {0.5f, 0.5f}, {0, 300}, {200, 80});
    locked_->interactable = false;
    locked_->onClick.Subscribe([this] { ++lockedClicks_; });
    // The panel is inactive but its button is not, which lets the tests check that hiding a parent
    // hides what is below it. The button would cover x 210 to 510 and y 490 to 790.
    GameObject& hiddenPanel = Widget(*canvas_, "HiddenPanel", {0.5f, 0.5f}, {0, 0}, {720, 1280});
    Widget(hiddenPanel.transform(), "HiddenButton", {0.5f, 0.5f}, {0, 0}, {300, 300}).AddComponent<engine::Button>();
    hiddenPanel.SetActive(false);

    GameObject& input = Widget(*canvas_, "Input", {0.5f, 1.0f}, {0, -200}, {300, 60});
    input.AddComponent<engine::Image>();
    field_ = &input.AddComponent<engine::InputField>();
    // Five characters is the limit that the expected texts in both typing tests are built on.
    field_->characterLimit = 5;
    field_->onEndEdit.Subscribe([this](const std::string& s) { ended_.push_back(s); });

    GameObject& cards = Widget(*canvas_, "Cards", {0.5f, 1.0f}, {0, -400}, {700, 200});
    cards.AddComponent<engine::Image>();
    GameObject& content = Widget(cards.transform(), "Content", {0.0f, 0.5f}, {0, 0}, {700, 180});
    auto& scroll = cards.AddComponent<engine::ScrollView>();
    scroll.content = engine::Ref<engine::Transform>(&content.transform());
    scroll.spacing = 16.0f;
    scroll_ = &scroll;
    for (int i = 0; i < 8; ++i) {
      // Every card gets the same anchor and offset; the scroll view spreads them out, 130 wide
      // with a gap of 16, so each starts 146 after the one before.
      GameObject& card = Widget(content.transform(), "Card" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {130, 170});
      card.AddComponent<engine::Image>();
      auto& b = card.AddComponent<engine::Button>();
      // The index is captured by value because i changes on the next turn, while the handler runs
      // long after the loop.
      b.onClick.Subscribe([this, i] { cardClicks_.push_back(i); });
      cards_.push_back(&card);
    }

    hud_ = &Widget(*canvas_, "MatchHud", {0.5f, 0.5f}, {0, 0}, {720, 1280});
    GameObject& stick = Widget(hud_->transform(), "Joystick", {0.5f, 0.0f}, {0, 260}, {240, 240});
    stick.AddComponent<engine::Image>().shape = engine::Image::Shape::Circle;
    stick_ = &stick.AddComponent<engine::Joystick>();
    // Hidden last, so the tests start in the menu; those that need the stick switch the HUD on
    // themselves.
    hud_->SetActive(false);
  }

  // Adds an object at the end of the parent's children. On the screen canvas offset and size are
  // reference pixels; under a world-space canvas the same fields are world units, as the health
  // bars further down use them.
  GameObject& Widget(engine::Transform& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    GameObject& go = scene_->CreateGameObject(name, &parent);
    auto& r = go.AddComponent<engine::UIRect>();
    r.anchor = anchor;
    r.anchoredPosition = offset;
    r.size = size;
    return go;
  }
  // The label must stay the button's first child, since the press test fetches it with
  // GetChild(0). It is as large as the button, so it lies over the whole face.
  engine::Button& AddButton(const std::string& name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    GameObject& go = Widget(*canvas_, name, anchor, offset, size);
    go.AddComponent<engine::Image>();
    auto& b = go.AddComponent<engine::Button>();
    Widget(go.transform(), "Label", {0.5f, 0.5f}, {0, 0}, size).AddComponent<engine::Text>().text = name;
    return b;
  }

  // Where a canvas point (reference pixels, y up) is in a window of `window` points.
  static glm::vec2 At(glm::vec2 canvas, glm::vec2 window = {720, 1280}) {
    // At({360, 130}) in the default window gives (360, 1150): 130 up from the bottom is 1280 - 130
    // down from the top.
    return render::UiLayout::Fit({720, 1280}, window).ToWindow(canvas);
  }
  // One call stands for one frame of input and does not step the engine. The state is taken by
  // value, so setting the window size leaves the caller's copy alone and the same state can be
  // polled again.
  void Poll(InputState in, glm::vec2 window = {720, 1280}) {
    in.windowSize = glm::ivec2(window);
    input_.HandleInput(*scene_, in, camera_, window);
  }
  void Tap(glm::vec2 p, glm::vec2 window = {720, 1280}) {
    InputState in;
    // Press and release arrive in the same poll, as when a quick tap falls within one frame.
    in.pointer.pressed = in.pointer.released = true;
    in.pointer.position = p;
    Poll(in, window);
  }
  // PressAt, MoveTo and ReleaseAt make up one drag and belong in that order. The pressed and
  // released flags mark the poll in which the finger lands or lifts, and down covers the time in
  // between. Each takes an absolute window position, not a step from the last one.
  void PressAt(glm::vec2 p, glm::vec2 window = {720, 1280}) {
    InputState in;
    in.pointer.pressed = in.pointer.down = true;
    in.pointer.position = p;
    Poll(in, window);
  }
  void MoveTo(glm::vec2 p, glm::vec2 window = {720, 1280}) {
    InputState in;
    in.pointer.down = true;
    in.pointer.position = p;
    Poll(in, window);
  }
  void ReleaseAt(glm::vec2 p, glm::vec2 window = {720, 1280}) {
    InputState in;
    in.pointer.released = true;
    in.pointer.position = p;
    Poll(in, window);
  }
  // Backspace and the other editing keys travel inside the text as single characters, in the order
  // they were pressed. Return is a separate flag.
  void Type(const std::string& text, bool enter = false) {
    InputState in;
    in.text = text;
    in.returnPressed = enter;
    Poll(in);
  }
  // Widget events run inside the scene's next frame.
  void NextFrame() { engine_.StepFrames(1); }
  // Lays the whole screen out again on each call, so a change to the scene shows at once, without
  // a frame. The result points into the list that Layout returned, and is null for an object that
  // has no node, such as a hidden one.
  const UiNode* NodeOf(const GameObject& go, glm::vec2 window = {720, 1280}) {
    for (const UiNode& n : ui_.Layout(*scene_, camera_, window)) {
      if (n.object == &go) return &n;
    }
    return nullptr;
  }

  engine::Engine engine_;
  // The pointers from here to cards_ own nothing: the objects live in the scene that engine_ runs.
  // Destroying an object in a test leaves its pointer dangling.
  engine::Scene* scene_ = nullptr;
  engine::Transform* canvas_ = nullptr;
  engine::Canvas* screen_ = nullptr;
  engine::Button* play_ = nullptr;
  engine::Button* locked_ = nullptr;
  engine::InputField* field_ = nullptr;
  engine::ScrollView* scroll_ = nullptr;
  engine::Joystick* stick_ = nullptr;
  GameObject* hud_ = nullptr;
  // Same order as the row, so cards_[i] is the object whose click adds i to cardClicks_.
  std::vector<GameObject*> cards_;
  int playClicks_ = 0;
  int lockedClicks_ = 0;
  std::vector<int> cardClicks_;
  // The texts reported by onEndEdit, oldest first, so its size also tells how many edits have
  // ended.
  std::vector<std::string> ended_;
  // The screen canvas tests leave it at its defaults; the world canvas tests place and turn it
  // before laying out.
  render::CameraView camera_;
  render::UiRenderer ui_;  // no Dear ImGui context here: layout and hit tests only
  // Declared after ui_ because members are constructed in the order they are declared, and the
  // mapper is handed ui_.
  app::InputMapper input_{ui_};  // the window layer's input on that layout
};

TEST_F(UiRendererTest, LayoutFollowsTheTreeInSiblingOrderAndSkipsHiddenObjects) {
  const auto& nodes = ui_.Layout(*scene_, camera_, {720, 1280});
  std::vector<std::string> names;
  for (const UiNode& n : nodes) names.push_back(n.object->name());
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Canvas");
  EXPECT_EQ(names[1], "Play");
  // The label comes before the next button, so the walk goes depth first: a parent, then its
  // children, then its next sibling.
  EXPECT_EQ(names[2], "Label");
  EXPECT_EQ(names[3], "Locked");
  // HiddenButton and Joystick are active themselves and are missing because their parents are not.
  for (const char* hidden : {"HiddenPanel", "HiddenButton", "MatchHud", "Joystick"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), hidden), 0) << hidden;
  }
  const UiNode* play = NodeOf(play_->gameObject());
  ASSERT_TRUE(play);
  // Play's canvas y range of 65 to 195 turns over in the window: its top edge, 195, becomes 1280 -
  // 195 = 1085 and is the box's minimum.
  EXPECT_EQ(play->box.min, glm::vec2(130, 1280 - 195));
  EXPECT_EQ(play->box.max, glm::vec2(590, 1280 - 65));
  EXPECT_TRUE(NodeOf(locked_->gameObject())->disabled);
  EXPECT_FALSE(play->disabled);
  // On a window twice the size everything doubles.
  const UiNode* big = NodeOf(play_->gameObject(), {1440, 2560});
  EXPECT_EQ(big->box.min, glm::vec2(260, 2560 - 390));
  EXPECT_FLOAT_EQ(big->scale, 2.0f);
}

TEST_F(UiRendererTest, TapsClickTheButtonUnderThem) {
  struct Case {
    std::string name;
    glm::vec2 canvasPoint;
    glm::vec2 window;
    // How many clicks each button should have counted after one tap.
    int play, locked;
  };
  // The edge cases sit a few pixels either side of Play's rectangle, x 130 to 590 and y 65 to 195:
  // (132, 67) is two pixels inside the corner, x 125 is five outside, and y 200 is five above. The
  // point (360, 760) falls within the hidden button and just under the card strip, which starts at
  // y 780.
  const Case cases[] = {
      {"middle of play", {360, 130}, {720, 1280}, 1, 0},
      {"play's corner", {132, 67}, {720, 1280}, 1, 0},
      {"just left of play", {125, 130}, {720, 1280}, 0, 0},
      {"just above play", {360, 200}, {720, 1280}, 0, 0},
      {"play on a big phone", {360, 130}, {1080, 1920}, 1, 0},
      {"play on a landscape window", {200, 100}, {1920, 1080}, 1, 0},
      {"beside the canvas on a landscape window", {-100, 100}, {1920, 1080}, 0, 0},
      {"the locked button", {360, 940}, {720, 1280}, 0, 0},
      {"where only a hidden button is", {360, 760}, {720, 1280}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scene, so the counters start again for each.
    playClicks_ = lockedClicks_ = 0;
    Tap(At(c.canvasPoint, c.window), c.window);
    EXPECT_EQ(playClicks_, 0) << "clicks run in the next frame";
    NextFrame();
    EXPECT_EQ(playClicks_, c.play);
    EXPECT_EQ(lockedClicks_, c.locked);
  }
}

TEST_F(UiRendererTest, APressCountsWhereItIsReleased) {
  const glm::vec2 centre = At({360, 130});
  PressAt(centre);
  EXPECT_TRUE(NodeOf(play_->gameObject())->pressed) << "held down, the button looks pressed";
  const GameObject& label = play_->gameObject().transform().GetChild(0)->gameObject();
  // The label has no button of its own; it takes the pressed look from the button it belongs to.
  EXPECT_TRUE(NodeOf(label)->pressed);
  // Window y grows downwards, so a positive shift moves the label down.
  EXPECT_GT(NodeOf(label)->shift.y, 0.0f) << "the label sinks with the face";
  // From x 360 this goes to 760, well past Play's right edge at 590. The wobble further down ends
  // at (390, 1160), still inside.
  MoveTo(centre + glm::vec2(400, 0));
  EXPECT_FALSE(NodeOf(play_->gameObject())->pressed);
  ReleaseAt(centre + glm::vec2(400, 0));
  NextFrame();
  EXPECT_EQ(playClicks_, 0) << "slid off before letting go";

  PressAt(centre);
  MoveTo(centre + glm::vec2(30, 10));
  ReleaseAt(centre + glm::vec2(30, 10));
  NextFrame();
  EXPECT_EQ(playClicks_, 1) << "a wobble inside the button still clicks";

  // A button that turns uninteractable while held does not fire.
  PressAt(centre);
  // The press was accepted while the button was live, so the state it has afterwards must decide
  // whether it fires.
  play_->interactable = false;
  ReleaseAt(centre);
  NextFrame();
  // Still the single click from the wobble above.
  EXPECT_EQ(playClicks_, 1);
}

TEST_F(UiRendererTest, TheInputFieldTakesTypingUpToItsLimit) {
  const glm::vec2 fieldAt = At({360, 1080});
  Type("ignored");
  NextFrame();
  EXPECT_EQ(field_->text(), "") << "typing goes nowhere until the field is tapped";

  Tap(fieldAt);
  ASSERT_EQ(ui_.focused(), field_);
  struct Step {
    std::string typed;  // '\b' is a Backspace press
    std::string expected;
  };
  // Each step goes on from the text the last one left. The limit counts characters, not bytes:
  // with the accented letter the text has four characters in five bytes, and there is still room
  // for the x of "xyz" but not for the rest. Backspaces beyond the start do nothing, and a
  // backspace in the middle of a batch acts at its place, so "Abc", Backspace, "d" gives "Abd".
  const Step steps[] = {
      {"Ni", "Ni"},     {"nja", "Ninja"},  {"!!", "Ninja"},   {"\b\b", "Nin"},
      {"é", "Niné"},    {"xyz", "Ninéx"},  {"\b", "Niné"},    {"\b\b\b\b\b\b\b\b\b", ""},
      {"Abc\bd", "Abd"}, {"\b\bXYZW", "AXYZW"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    Type(s.typed);
    NextFrame();
    EXPECT_EQ(field_->text(), s.expected);
  }
  // Five backspaces empty "AXYZW". No frame runs before the next poll, so edits from separate
  // polls have to add up in order.
  Type("\b\b\b\b\b");
  // Text and Return come in one poll: the letters must go in before Return closes the field, or
  // the reported name would lack them.
  Type("Kai", true);
  NextFrame();
  EXPECT_EQ(field_->text(), "Kai");
  // One entry in all, so none of the typing steps above reported an end by itself.
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0], "Kai");
  EXPECT_EQ(ui_.focused(), nullptr);

  // Tapping elsewhere also ends the edit.
  Tap(fieldAt);
  Type("o");
  // A bare spot of the canvas, with no widget under it. The "o" was added behind the "Kai" that
  // was already there.
  Tap(At({20, 640}));
  NextFrame();
  EXPECT_EQ(ui_.focused(), nullptr);
  ASSERT_EQ(ended_.size(), 2u);
  EXPECT_EQ(ended_[1], "Kaio");

  // Hiding or destroying the field under the typist ends the edit without a crash.
  Tap(fieldAt);
  // Hiding counts as an end of editing too: the count of ended edits goes from two to three below.
  field_->gameObject().SetActive(false);
  Type("z");
  NextFrame();
  EXPECT_EQ(ui_.focused(), nullptr);
  EXPECT_EQ(ended_.size(), 3u);
  field_->gameObject().SetActive(true);
  Tap(fieldAt);
  ASSERT_EQ(ui_.focused(), field_);
  // From here field_ points at a destroyed component, so the lines below look at ui_.focused() and
  // do not read through field_.
  scene_->Destroy(field_->gameObject());
  NextFrame();
  Type("z");
  NextFrame();
  EXPECT_EQ(ui_.focused(), nullptr);
}

TEST_F(UiRendererTest, JoystickFloatsWhereTheFingerLandsOnTheLowerHalf) {
  // This point lies above the stick's own rectangle, which ends at y 380: the stick answers to the
  // lower half of the screen, not just to its picture. The press is released before the HUD
  // appears, so nothing is still held in the first case.
  PressAt(At({360, 400}));
  EXPECT_FALSE(stick_->pressed()) << "no stick before the match HUD shows";
  ReleaseAt(At({360, 400}));
  hud_->SetActive(true);

  struct Case {
    std::string name;
    glm::vec2 window;
    glm::vec2 press;  // canvas point
    glm::vec2 drag;   // canvas offset, y up
    bool grabs;
    glm::vec2 direction;
  };
  // The direction is the drag divided by the radius of 110 canvas pixels: 55 up gives 0.5. Beyond
  // the rim it is cut to length 1 and keeps its angle, so (-300, -300) becomes (-0.7071, -0.7071).
  // On the double-size window the 55 pixels are 110 window points against a radius of 220, again a
  // half.
  const Case cases[] = {
      {"right, full", {720, 1280}, {300, 400}, {110, 0}, true, {1, 0}},
      {"up, half", {720, 1280}, {500, 300}, {0, 55}, true, {0, 0.5f}},
      {"down-left, beyond the rim", {720, 1280}, {360, 500}, {-300, -300}, true, {-0.7071f, -0.7071f}},
      {"on a double-size window radius is still 110 canvas pixels", {1440, 2560}, {300, 400}, {-55, 0}, true, {-0.5f, 0}},
      {"upper half: no stick", {720, 1280}, {360, 900}, {110, 0}, false, {0, 0}},
      {"on the play button, slid off it: no stick", {720, 1280}, {360, 130}, {300, 200}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drag is added before the conversion, so it stays in canvas pixels with y up and grows
    // with the window.
    const glm::vec2 from = At(c.press, c.window), to = At(c.press + c.drag, c.window);
    PressAt(from, c.window);
    EXPECT_EQ(stick_->pressed(), c.grabs);
    MoveTo(to, c.window);
    EXPECT_NEAR(stick_->Horizontal(), c.direction.x, 1e-3f);
    EXPECT_NEAR(stick_->Vertical(), c.direction.y, 1e-3f);
    ReleaseAt(to, c.window);
    EXPECT_FALSE(stick_->pressed());
    EXPECT_EQ(stick_->Direction(), glm::vec2(0.0f));
  }
  // One frame after the loop is enough: a click raised in any of the cases would still be waiting
  // and would run here.
  NextFrame();
  EXPECT_EQ(playClicks_, 0) << "a press that began on the button is no stick, and slid off it no click";
}

// What the player sees: the base drawn where the finger came down and the knob under the finger
// as it moves, on a fitted canvas and on one that expands as the game's HUD does, at phone,
// tablet and desktop shapes in both orientations.
TEST_F(UiRendererTest, TheDrawnStickStaysUnderTheFinger) {
  hud_->SetActive(true);
  struct Canvas {
    const char* name;
    engine::Canvas::ScaleMode mode;
    glm::vec2 reference;
  };
  const Canvas canvases[] = {{"fit", engine::Canvas::ScaleMode::Fit, {720, 1280}},
                             {"expand", engine::Canvas::ScaleMode::Expand, {720, 960}}};
  const glm::vec2 windows[] = {{390, 844}, {844, 390}, {720, 1280}, {1280, 720}, {387, 688}, {1024, 768}};
  // Press points as shares of the window (all on the lower half), and drags in window points.
  const glm::vec2 presses[] = {{0.1f, 0.9f}, {0.77f, 0.66f}, {0.5f, 0.56f}, {0.9f, 0.93f}};
  // The longest drag, (-15, 30), is about 33.5 points. That is just the radius at the smallest
  // scale here, 110 * 390 / 1280 for the fitted canvas in the 844x390 window. A longer drag would
  // pull the base along there and fail the check that it stays put.
  const glm::vec2 drags[] = {{0, 0}, {25, -10}, {-15, 30}};
  for (const Canvas& canvas : canvases) {
    screen_->scaleMode = canvas.mode;
    screen_->referenceResolution = canvas.reference;
    for (const glm::vec2 window : windows) {
      for (const glm::vec2 share : presses) {
        // Shares are measured from the top left, so a y above 0.5 is the lower half: (0.5, 0.56)
        // of 390x844 is about (195, 473). A new point must also keep clear of the Play button,
        // which would take the press from the stick.
        const glm::vec2 finger = share * window;
        SCOPED_TRACE(testing::Message() << canvas.name << " canvas, " << window.x << "x" << window.y << " window, press at "
                                        << finger.x << "," << finger.y);
        PressAt(finger, window);
        ASSERT_TRUE(stick_->pressed());
        for (const glm::vec2 drag : drags) {
          MoveTo(finger + drag, window);
          const UiNode* n = NodeOf(stick_->gameObject(), window);
          ASSERT_TRUE(n);
          EXPECT_LT(glm::distance(render::UiRenderer::StickBase(*stick_, *n, window).Center(), finger), 0.5f)
              << "the base, dragged by " << drag.x << "," << drag.y;
          EXPECT_LT(glm::distance(render::UiRenderer::StickKnob(*stick_, *n, window), finger + drag), 0.5f)
              << "the knob, dragged by " << drag.x << "," << drag.y;
        }
        // A finger pulled far past the rim drags the base along: the knob stays under it, at
        // full deflection, and the base trails one radius behind.
        const glm::vec2 far = finger + glm::vec2(-400, 0);
        MoveTo(far, window);
        const UiNode* n = NodeOf(stick_->gameObject(), window);
        ASSERT_TRUE(n);
        EXPECT_NEAR(stick_->Horizontal(), -1.0f, 1e-3f);
        EXPECT_LT(glm::distance(render::UiRenderer::StickKnob(*stick_, *n, window), far), 0.5f);
        EXPECT_NEAR(glm::distance(render::UiRenderer::StickBase(*stick_, *n, window).Center(), far),
                    stick_->radius * n->scale, 0.5f);
        // Coming back, the base stays where it was dragged to.
        const glm::vec2 back = far + glm::vec2(30, 0);
        MoveTo(back, window);
        EXPECT_LT(glm::distance(render::UiRenderer::StickKnob(*stick_, *n, window), back), 0.5f);
        ReleaseAt(back, window);
      }
    }
  }
}

TEST_F(UiRendererTest, TheStickStartsOnlyFromItsSideOfTheScreen) {
  hud_->SetActive(true);
  using Side = engine::Joystick::Side;
  struct Case {
    Side side;
    float x;  // canvas x of a press on the lower half
    bool grabs;
  };
  // 359 and 361 sit one pixel either side of the middle of the 720 wide canvas.
  const Case cases[] = {
      {Side::Either, 100, true}, {Side::Either, 620, true}, {Side::Left, 100, true},  {Side::Left, 359, true},
      {Side::Left, 620, false},  {Side::Right, 100, false}, {Side::Right, 361, true}, {Side::Right, 620, true},
  };
  for (const glm::vec2 window : {glm::vec2(720, 1280), glm::vec2(1280, 720)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(c.side) << " at x " << c.x << " in " << window.x << "x"
                                      << window.y);
      stick_->side = c.side;
      // Landscape: the halves are the window's, wider than the portrait canvas.
      glm::vec2 at = At({c.x, 400}, window);
      // Stretches x over the whole window: 359 becomes about 638 and 361 about 642, either side of
      // the middle at 640.
      if (window.x > window.y) at.x = c.x / 720.0f * window.x;
      PressAt(at, window);
      EXPECT_EQ(stick_->pressed(), c.grabs);
      // Released in refused cases as well, so the next case begins with no finger down and its own
      // side setting.
      ReleaseAt(at, window);
    }
  }
}

TEST_F(UiRendererTest, TheRestingStickWaitsUnderTheThumbNotUnderTheHero) {
  hud_->SetActive(true);
  using Side = engine::Joystick::Side;
  struct Case {
    std::string name;
    glm::vec2 window;
    Side side;
    float centreAcross;  // share of the window's width
  };
  const Case cases[] = {
      {"portrait: its own place, bottom centre", {720, 1280}, Side::Either, 0.5f},
      {"portrait, left-handed: still centred", {720, 1280}, Side::Left, 0.5f},
      {"landscape: bottom left", {1280, 720}, Side::Either, 0.2f},
      {"landscape, left side", {1280, 720}, Side::Left, 0.2f},
      {"landscape, right side", {1280, 720}, Side::Right, 0.8f},
      {"wide landscape, right side", {2400, 1080}, Side::Right, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stick_->side = c.side;
    const UiNode* n = NodeOf(stick_->gameObject(), c.window);
    ASSERT_TRUE(n);
    // The node's box is the place the layout gives the stick. StickBase is where the base is
    // drawn, and in landscape it moves across from that box while keeping its height and size, as
    // the checks below spell out.
    const render::UiBox base = render::UiRenderer::StickBase(*stick_, *n, c.window);
    EXPECT_NEAR(base.Center().x / c.window.x, c.centreAcross, 1e-3f);
    EXPECT_NEAR(base.Center().y, n->box.Center().y, 1e-3f) << "only sideways";
    EXPECT_NEAR(base.Size().x, n->box.Size().x, 1e-3f);
    EXPECT_GE(base.min.x, 0.0f);
    EXPECT_LE(base.max.x, c.window.x);
  }
  // Pressed, the base is under the finger whatever the shape.
  stick_->side = Side::Either;
  // On the lower half but far from the resting place, which would be at x 256 in this window, so a
  // base that stayed at rest would be noticed.
  const glm::vec2 window{1280, 720}, finger{1000, 600};
  PressAt(finger, window);
  ASSERT_TRUE(stick_->pressed());
  const UiNode* n = NodeOf(stick_->gameObject(), window);
  ASSERT_TRUE(n);
  EXPECT_NEAR(glm::distance(render::UiRenderer::StickBase(*stick_, *n, window).Center(), finger), 0.0f, 1e-3f);
  ReleaseAt(finger, window);
}

TEST_F(UiRendererTest, KeysAndGamepadSteerWithoutFightingOtherSources) {
  hud_->SetActive(true);
  InputState keys;
  keys.move = {1, 0};
  Poll(keys);
  EXPECT_EQ(stick_->Direction(), glm::vec2(1, 0));
  InputState pad;
  pad.leftStick = {0, -0.5f};
  Poll(pad);
  EXPECT_EQ(stick_->Direction(), glm::vec2(0, -0.5f));
  // The stick is centred because the poll before had steered it. The same empty state below must
  // leave a direction set from elsewhere alone, so the mapper has to remember whether it was the
  // one steering.
  Poll(InputState{});
  EXPECT_EQ(stick_->Direction(), glm::vec2(0.0f)) << "letting go of the keys centres the stick";
  // Someone else (the autopilot) sets the stick: idle keys leave it alone.
  stick_->SetInput({0, 1});
  Poll(InputState{});
  EXPECT_EQ(stick_->Direction(), glm::vec2(0, 1));
  // While typing, WASD are letters, not steering.
  hud_->SetActive(false);
  Tap(At({360, 1080}));
  // Focus outlasts the HUD coming back, so the field is still being typed in while a stick is on
  // screen.
  hud_->SetActive(true);
  ASSERT_EQ(ui_.focused(), field_);
  // Clears the direction set above, so that the last check shows the effect of the keys alone.
  stick_->SetInput({0, 0});
  Poll(keys);
  EXPECT_EQ(stick_->Direction(), glm::vec2(0.0f));
}

TEST_F(UiRendererTest, ScrollViewsLayTheirItemsInARowAndScrollByDragging) {
  // Lays out afresh on every call, so the boxes follow the scroll position with no frame in
  // between.
  const auto cardBox = [&](int i) { return NodeOf(*cards_[static_cast<std::size_t>(i)])->box; };
  // Cards panel: 700 wide at x 10..710; items start one gap in, a gap apart.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Card 0 starts at 26 and card 7 at 26 + 7 * 146 = 1048, far beyond the panel's right edge at
    // 710.
    EXPECT_FLOAT_EQ(cardBox(i).min.x, 10.0f + 16.0f + static_cast<float>(i) * 146.0f);
    EXPECT_FLOAT_EQ(cardBox(i).Size().x, 130.0f);
    EXPECT_FLOAT_EQ(cardBox(i).Center().y, 1280.0f - 880.0f);
  }
  // A card wholly outside the panel still has a node; its clip, not its absence, keeps it from
  // showing.
  const UiNode* last = NodeOf(*cards_[7]);
  EXPECT_LT(last->clip.max.x, last->box.max.x) << "cards beyond the panel are cut to it";

  // A tap on a card clicks it.
  Tap(cardBox(1).Center());
  NextFrame();
  ASSERT_EQ(cardClicks_, std::vector<int>{1});

  // A drag that starts on a card scrolls instead of clicking.
  const glm::vec2 start = cardBox(2).Center();
  PressAt(start);
  MoveTo(start + glm::vec2(-100, 3));
  // The moves are positions, so together they make 200, not 300. The full distance counts,
  // including the part needed to tell a drag from a tap.
  MoveTo(start + glm::vec2(-200, 3));
  ReleaseAt(start + glm::vec2(-200, 3));
  NextFrame();
  EXPECT_EQ(cardClicks_.size(), 1u);
  EXPECT_FLOAT_EQ(scroll_->scroll, 200.0f);
  EXPECT_FLOAT_EQ(cardBox(0).min.x, 26.0f - 200.0f);

  // It stops at the last card: 8 cards and 9 gaps, less the 700 shown.
  PressAt(start);
  // The limit is 1040 + 144 - 700 = 484, so most of this pull is lost, and the long pull back
  // stops at 0.
  MoveTo(start + glm::vec2(-2000, 0));
  ReleaseAt(start + glm::vec2(-2000, 0));
  EXPECT_FLOAT_EQ(scroll_->scroll, 8 * 130.0f + 9 * 16.0f - 700.0f);
  PressAt(start);
  MoveTo(start + glm::vec2(3000, 0));
  ReleaseAt(start + glm::vec2(3000, 0));
  EXPECT_FLOAT_EQ(scroll_->scroll, 0.0f);

  // A hidden card takes no room.
  cards_[0]->SetActive(false);
  EXPECT_FLOAT_EQ(cardBox(1).min.x, 26.0f);
}

TEST_F(UiRendererTest, AScrollingRowSaysWhichEndsHaveMoreCards) {
  const float max = 8 * 130.0f + 9 * 16.0f - 700.0f;
  struct Case {
    const char* name;
    float scroll;
    int shown;  // cards left active
    bool before, after;
  };
  // Content starts with a gap of 16, so a scroll of 26 hides 10 pixels of the first card and gives
  // no sign, while 30 hides 14 and does. At the other end max - 26 = 458 leaves 10 pixels of the
  // last card uncovered. Four cards need 4 * 130 + 5 * 16 = 600, which fits into 700.
  const std::vector<Case> cases = {
      {"at the start", 0.0f, 8, false, true},
      {"in the middle", 200.0f, 8, true, true},
      {"at the end", max, 8, true, false},
      {"scrolled past the end reads as the end", max + 500.0f, 8, true, false},
      {"only the gap and a sliver of the first card hidden", 16.0f + 10.0f, 8, false, true},
      {"a little more of it hidden", 16.0f + 14.0f, 8, true, true},
      {"only the gap and a sliver of the last card hidden", max - 26.0f, 8, true, false},
      {"a row that fits has no sign", 0.0f, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Switches cards on as well as off, so a case does not inherit the number shown by the one
    // before.
    for (int i = 0; i < 8; ++i) cards_[static_cast<std::size_t>(i)]->SetActive(i < c.shown);
    // Written directly rather than dragged, which is how a position past the end can get in; the
    // layout has to read it as the end.
    scroll_->scroll = c.scroll;
    const UiNode* first = NodeOf(*cards_[0]);  // lays the screen out
    ASSERT_NE(first, nullptr);
    // A row that fits also has its entry, with both flags false.
    ASSERT_EQ(ui_.ScrollHints().size(), 1u);
    const render::ScrollHint& hint = ui_.ScrollHints().front();
    EXPECT_EQ(hint.view, scroll_);
    EXPECT_EQ(hint.before, c.before);
    EXPECT_EQ(hint.after, c.after);
    EXPECT_EQ(hint.box.min, first->clip.min) << "the sign sits on what shows of the row";
    EXPECT_EQ(hint.box.max, first->clip.max);
    // Drawn right after the row's last card, so a panel laid over the row covers it too.
    const auto& nodes = ui_.Layout(*scene_, camera_, {720, 1280});
    ASSERT_LT(hint.lastNode, nodes.size());
    EXPECT_EQ(nodes[hint.lastNode].object, cards_[static_cast<std::size_t>(c.shown - 1)]);
  }
}

TEST_F(UiRendererTest, WorldCanvasWidgetsSitAtTheirObjectsFacingTheCamera) {
  camera_.position = {0, 10, -8};
  camera_.rotation = render::CameraView::LookRotation(camera_.position, {0, 0, 0});
  GameObject& world = scene_->CreateGameObject("WorldCanvas");
  world.AddComponent<engine::Canvas>().renderMode = engine::Canvas::RenderMode::WorldSpace;
  // Builds root, frame and health bar as three levels. The root stands on the ground, the frame
  // hangs 2 units above it, and the health bar is 0.12 above the frame's centre.
  const auto bar = [&](const std::string& name, glm::vec3 at) -> GameObject& {
    GameObject& root = scene_->CreateGameObject(name, &world.transform());
    root.transform().SetPosition(at);
    GameObject& frame = Widget(root.transform(), "Frame", {0.5f, 0.5f}, {0, 0}, {1.6f, 0.5f});
    frame.transform().SetLocalPosition({0, 2, 0});
    GameObject& hp = Widget(frame.transform(), "Health", {0.5f, 0.5f}, {0, 0.12f}, {1.5f, 0.2f});
    hp.AddComponent<engine::Slider>().SetValue(0.5f);
    return hp;
  };
  // The nearer bar is made first, so the expected order, far before near, must come from the
  // distance to the camera and not from the tree. Later nodes are drawn over earlier ones, so the
  // near bar ends up on top.
  GameObject& nearHp = bar("NearBar", {0, 0, -3});
  GameObject& farHp = bar("FarBar", {0, 0, 6});
  bar("BehindBar", {0, 0, -30});

  const auto& nodes = ui_.Layout(*scene_, camera_, {720, 1280});
  std::vector<std::string> order;
  for (const UiNode& n : nodes) {
    // All the bars are called Health, so each is told apart by its root's name, two levels up.
    if (n.world && n.object->name() == "Health") order.push_back(n.object->transform().parent()->parent()->gameObject().name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"FarBar", "NearBar"})) << "far first, behind the camera left out";
  // Screen canvases come after every world canvas.
  EXPECT_TRUE(nodes.front().world);

  const UiNode* n = NodeOf(nearHp);
  const UiNode* f = NodeOf(farHp);
  ASSERT_TRUE(n && f);
  // The anchor point is the root at z -3 plus the frame's 2 units of height. This close to the
  // camera the bar must keep its plain projected size, without the enlargement that far bars get.
  const auto expected = render::UiLayout::PlaceInWorld(camera_, {720, 1280}, {0, 2, -3}, {0.5f, 0.5f}, {0, 0.12f}, {1.5f, 0.2f});
  EXPECT_NEAR(glm::distance(n->box.min, expected->box.min), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(n->box.max, expected->box.max), 0.0f, 1e-3f);
  EXPECT_GT(n->box.Size().x, f->box.Size().x) << "the nearer bar is bigger";
  EXPECT_LT(n->box.Center().y, 1280.0f);
}

TEST_F(UiRendererTest, FarBarsStayReadableWithoutDwarfingALandscapeArena) {
  // The camera looks straight at the bar, about 49 units away, so the bar is in view in both
  // window shapes.
  camera_.position = {0, 10, -8};
  camera_.rotation = render::CameraView::LookRotation(camera_.position, {0, 0, 40});
  GameObject& world = scene_->CreateGameObject("WorldCanvas");
  world.AddComponent<engine::Canvas>().renderMode = engine::Canvas::RenderMode::WorldSpace;
  GameObject& root = scene_->CreateGameObject("FarBar", &world.transform());
  root.transform().SetPosition({0, 0, 40});
  GameObject& hp = Widget(root.transform(), "Health", {0.5f, 0.5f}, {0, 0}, {1.5f, 0.2f});
  struct Shape {
    const char* name;
    glm::vec2 window;
  };
  // Index 0 is portrait and 1 landscape, in the order of the loop below; natural holds the width
  // from plain projection with no enlargement.
  float width[2] = {0.0f, 0.0f}, natural[2] = {0.0f, 0.0f};
  int k = 0;
  for (const Shape shape : {Shape{"portrait", {720, 1280}}, Shape{"landscape", {1280, 720}}}) {
    SCOPED_TRACE(shape.name);
    const UiNode* n = NodeOf(hp, shape.window);
    ASSERT_TRUE(n);
    width[k] = n->box.Size().x;
    natural[k] = render::UiLayout::PlaceInWorld(camera_, shape.window, {0, 0, 40}, {0.5f, 0.5f}, {0, 0}, {1.5f, 0.2f})->box.Size().x;
    EXPECT_GT(width[k], natural[k] * 1.2f) << "too far to read at its own size: it is drawn bigger";
    ++k;
  }
  // 1.5 is the bar's width in world units. In landscape the bar has to land between two bounds:
  // over 1.2 times its natural width, yet under 0.8 of the portrait one.
  EXPECT_FLOAT_EQ(width[0], 1.5f * render::UiRenderer::kWorldPointsPerUnitFloor * 720.0f) << "portrait keeps the floor";
  EXPECT_LT(width[1], width[0] * 0.8f) << "landscape draws the arena smaller, and the bar with it";
  EXPECT_GT(width[1] / natural[1], width[0] / natural[0]) << "but not as much smaller as the arena";
}

}  // namespace

namespace {

using engine::TextEdit;

// One step of the focus. Here y counts downwards, so (0, -1) goes up the screen, opposite to the
// stick directions, where positive y is up.
InputState Nav(int x, int y) {
  InputState in;
  in.navigate = {x, y};
  return in;
}
// Just the confirm flag. A real Return or Space brings more with it, and the tests add that part
// by hand where it matters.
InputState Confirm() {
  InputState in;
  in.confirmPressed = true;
  return in;
}

TEST_F(UiRendererTest, KeysAndTheGamepadWalkAndPressEveryButtonOnScreen) {
  EXPECT_FALSE(ui_.navigator().visible);
  // With nothing focused yet the step picks a starting widget instead of moving from one.
  Poll(Nav(0, 1));
  EXPECT_EQ(ui_.navigator().focused(), play_) << "the first key lands on the main button";
  EXPECT_TRUE(ui_.navigator().visible);
  Poll(Confirm());
  NextFrame();
  EXPECT_EQ(playClicks_, 1);

  // Up to the cards (the locked button is skipped), then right along them: the strip scrolls
  // to keep the focused card in view, and confirming presses that card.
  Poll(Nav(0, -1));
  // The focus can be a button or the name field, so it is held as a plain component; the cast
  // gives null if it did not land on a button.
  auto* card = dynamic_cast<engine::Button*>(ui_.navigator().focused());
  ASSERT_NE(card, nullptr);
  EXPECT_NE(card, locked_);
  EXPECT_NE(std::find(cards_.begin(), cards_.end(), &card->gameObject()), cards_.end()) << "focus went to a card";
  // Seven steps reach the last card from any card in the row, even the first; steps left over at
  // the end must keep the focus there.
  for (int i = 0; i < 7; ++i) Poll(Nav(1, 0));
  EXPECT_EQ(ui_.navigator().focused()->gameObject().name(), "Card7");
  EXPECT_GT(scroll_->scroll, 0.0f) << "the last card was scrolled into view";
  const UiNode* last = NodeOf(*cards_[7]);
  ASSERT_NE(last, nullptr);
  EXPECT_LE(last->box.max.x, last->clip.max.x + 0.5f);
  Poll(Confirm());
  NextFrame();
  EXPECT_EQ(cardClicks_, std::vector<int>{7});

  // Up again to the name field: confirming starts typing there; Space then types, not presses.
  Poll(Nav(0, -1));
  EXPECT_EQ(ui_.navigator().focused(), field_);
  InputState enter = Confirm();
  enter.returnPressed = true;  // Return both opens the field and, typed into it, would close it
  Poll(enter);
  ASSERT_EQ(ui_.focused(), field_) << "the key that opens the field is not typed into it";
  // Space arrives as both a confirm and a typed character. While the field is being edited the
  // character counts and the confirm must press nothing, which the unchanged card count shows.
  InputState space = Confirm();
  space.text = " ";
  Poll(space);
  NextFrame();
  EXPECT_EQ(field_->text(), " ");
  EXPECT_EQ(cardClicks_.size(), 1u);

  // A tap hands control back to the pointer: the highlight goes.
  Tap(At({20, 640}));
  EXPECT_FALSE(ui_.navigator().visible);

  // In a match the arrows steer the hero instead of walking the buttons.
  hud_->SetActive(true);
  engine::Component* before = ui_.navigator().focused();
  Poll(Nav(0, -1));
  EXPECT_EQ(ui_.navigator().focused(), before);
}

TEST_F(UiRendererTest, NameEntryEditsAtTheCaretAndSaysWhenItIsFull) {
  field_->SetTextWithoutNotify("Kim");
  Tap(At({360, 1080}));
  ASSERT_EQ(ui_.focused(), field_);
  struct Step {
    std::string keys;
    std::string expected;
    bool full;
  };
  // Text and caret carry over from step to step. Home puts "Jo" in front of "Kim" and leaves the
  // caret behind the "o"; Left then steps before that letter and Delete removes it. Typing over a
  // selection replaces it. In the last step "bby" fills the five places and "xyz" is dropped. The
  // keys are wrapped in std::string because a bare character plus a literal would be pointer
  // arithmetic.
  const Step steps[] = {
      {std::string(1, TextEdit::kHome) + "Jo", "JoKim", true},
      {std::string(1, TextEdit::kLeft) + TextEdit::kDelete, "JKim", false},
      {std::string(1, TextEdit::kEnd) + TextEdit::kDeleteWord, "", false},
      {"Ann", "Ann", false},
      {std::string(1, TextEdit::kSelectAll) + "Bo", "Bo", false},
      {"bbyxyz", "Bobby", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.expected);
    Type(s.keys);
    NextFrame();
    EXPECT_EQ(field_->text(), s.expected);
    EXPECT_EQ(ui_.editing().atLimit(), s.full);
  }
  EXPECT_TRUE(ui_.editing().refused()) << "the letters past the limit were turned away";
  InputState escape;
  // Escape sets both flags at once, and while a field has the focus it serves to end the edit.
  escape.backPressed = escape.pausePressed = true;
  Poll(escape);
  NextFrame();
  EXPECT_EQ(ui_.focused(), nullptr) << "Escape ends the typing";
  ASSERT_FALSE(ended_.empty());
  // Leaving with Escape keeps and reports what was typed; it does not bring back the "Kim" from
  // the start.
  EXPECT_EQ(ended_.back(), "Bobby");
}

}  // namespace

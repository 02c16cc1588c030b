/*
 * Feeds made-up SDL events into the queue and checks the InputState that PollEvents makes of them.
 * A test pushes events with the fixture's helpers, polls once, and reads both the news of that
 * poll (presses, steps, typed text) and the state that lasts (held keys, pointer, sticks,
 * background). One window serves the whole suite, so lasting state would leak from test to test.
 * Tests therefore release keys and fingers, centre the sticks and restore the window size before
 * they end.
 */
#include "render/Window.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/ui/TextEdit.h"
#include "support/OffscreenWindow.h"

namespace {

using render::InputState;

class WindowTest : public render::test::OffscreenWindow {
 protected:
  static void SetUpTestSuite() { OpenWindow({}, false); }
  // A skip or failed assertion in the base SetUp returns from that function alone, so this one has
  // to ask Stopped() before it touches a window that may be null.
  void SetUp() override {
    OffscreenWindow::SetUp();
    if (Stopped()) return;
    window_->PollEvents();  // start each test from a drained queue
  }

  // Pushing an event does not change SDL's own keyboard state, so whatever the window knows of
  // held keys here comes from the events. SDL copies the event into its queue, which is why a
  // local one will do in all these helpers.
  static void Key(SDL_Scancode code, bool down, bool repeat = false, std::uint16_t mod = 0) {
    SDL_Event e{};
    e.key.keysym.mod = mod;
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
  // For events that carry nothing but their type, such as quit and the app's background signals.
  static void Push(std::uint32_t type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }
  static void WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<std::uint8_t>(id);
    // The event names the suite's window by its id, as real window events do.
    e.window.windowID = SDL_GetWindowID(window_->sdlWindow());
    SDL_PushEvent(&e);
  }
  // Motion and button data share one union in SDL_Event, so just the member that belongs to `type`
  // is filled. `which` tells a real mouse (0 here) from SDL_TOUCH_MOUSEID, the mouse events SDL
  // makes out of touches.
  static void Mouse(std::uint32_t type, int x, int y, std::uint32_t which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  // `x` and `y` run from 0 to 1 across the window, as SDL reports touches, not in points.
  static void Finger(std::uint32_t type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  // Takes SDL's raw range, -32768 to 32767, where a positive vertical value means the stick is
  // pulled down.
  static void Axis(SDL_GameControllerAxis axis, std::int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<std::uint8_t>(axis);
    e.caxis.value = value;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowTest, OpensPortraitWithAContext) {
  EXPECT_EQ(window_->Size(), glm::ivec2(720, 1280));
  EXPECT_EQ(window_->DrawableSize(), glm::ivec2(720, 1280));
  EXPECT_TRUE(window_->ui());
}

TEST_F(WindowTest, KeysSteerAndPress) {
  struct Case {
    std::string name;
    std::vector<SDL_Scancode> held;
    glm::vec2 move;
  };
  // A diagonal of length 1 has sqrt(0.5), about 0.707, on each axis; adding W and D without
  // normalising would give a length of 1.41.
  const float d = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      {"W", {SDL_SCANCODE_W}, {0, 1}},
      {"Down arrow", {SDL_SCANCODE_DOWN}, {0, -1}},
      {"A", {SDL_SCANCODE_A}, {-1, 0}},
      {"W+D diagonal stays unit", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {d, d}},
      {"Left+Right cancel", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {0, 0}},
      {"W and Up do not add up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}, {0, 1}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    for (SDL_Scancode k : tc.held) Key(k, true);
    InputState s = window_->PollEvents();
    EXPECT_NEAR(s.move.x, tc.move.x, 1e-5f);
    EXPECT_NEAR(s.move.y, tc.move.y, 1e-5f);
    // No event was pushed since the last poll, so this result can come just from keys remembered
    // as held.
    s = window_->PollEvents();
    EXPECT_NEAR(s.move.y, tc.move.y, 1e-5f) << "held keys keep steering";
    for (SDL_Scancode k : tc.held) Key(k, false);
    s = window_->PollEvents();
    EXPECT_EQ(s.move, glm::vec2(0.0f));
  }

  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_ESCAPE, true);
  InputState s = window_->PollEvents();
  EXPECT_TRUE(s.confirmPressed);
  EXPECT_TRUE(s.backPressed);
  EXPECT_TRUE(s.pausePressed) << "Escape asks for a pause too";
  // Space is still down from above; the repeat flag is what sets this event apart from a second
  // press.
  Key(SDL_SCANCODE_SPACE, true, true);  // auto-repeat is not a new press
  s = window_->PollEvents();
  EXPECT_FALSE(s.confirmPressed);
  Key(SDL_SCANCODE_SPACE, false);
  Key(SDL_SCANCODE_ESCAPE, false);
  // Down and up arrive in the same poll, and the press must still be reported although the key is
  // no longer held.
  Key(SDL_SCANCODE_P, true);
  Key(SDL_SCANCODE_P, false);
  EXPECT_TRUE(window_->PollEvents().pausePressed);

  // D gets no key-up event, so the loss of focus alone has to clear it. That also leaves no key
  // held for the next test.
  Key(SDL_SCANCODE_D, true);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(window_->PollEvents().move, glm::vec2(0.0f)) << "keys are let go when focus leaves";
}

TEST_F(WindowTest, TextEntryKeysAndTypedText) {
  const auto text = [](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, and the bounded copy keeps it terminated.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  };
  text("Ni");
  text("né");
  Key(SDL_SCANCODE_BACKSPACE, true);
  Key(SDL_SCANCODE_BACKSPACE, true, true);  // held: repeats delete too
  Key(SDL_SCANCODE_BACKSPACE, false);
  text("a");
  InputState s = window_->PollEvents();
  // The window passes the rub-outs on as '\b' characters and does not apply them: one for the
  // press, one for the repeat, none for the release.
  EXPECT_EQ(s.text, "Niné\b\ba") << "rub-outs in their place among the letters";
  EXPECT_FALSE(s.returnPressed);

  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_RETURN, false);
  s = window_->PollEvents();
  EXPECT_TRUE(s.returnPressed);
  EXPECT_TRUE(s.confirmPressed) << "Return still confirms where nothing is typed into";
  EXPECT_TRUE(s.text.empty());
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_SPACE, false);
  s = window_->PollEvents();
  EXPECT_FALSE(s.returnPressed) << "space is no end of typing";
  EXPECT_TRUE(s.text.empty());

  // The editing keys travel with the letters, as the text editor's codes, repeats included.
  using engine::TextEdit;
  text("ab");
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_LEFT, true, true);
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_HOME, true);
  Key(SDL_SCANCODE_END, true);
  Key(SDL_SCANCODE_DELETE, true);
  // The modifier travels in the event itself. With Ctrl, Backspace becomes kDeleteWord instead of
  // '\b', and A becomes kSelectAll.
  Key(SDL_SCANCODE_BACKSPACE, true, false, KMOD_LCTRL);
  Key(SDL_SCANCODE_A, true, false, KMOD_LCTRL);
  Key(SDL_SCANCODE_A, true);  // a plain A is typed text (SDL sends it as text input), no code
  Key(SDL_SCANCODE_RIGHT, true);
  s = window_->PollEvents();
  // Starting from a std::string makes each + append a code to the text.
  const std::string expected = std::string("ab") + TextEdit::kLeft + TextEdit::kLeft + TextEdit::kHome + TextEdit::kEnd +
                               TextEdit::kDelete + TextEdit::kDeleteWord + TextEdit::kSelectAll + TextEdit::kRight;
  EXPECT_EQ(s.text, expected);
  // Left was pressed earlier in the same poll, yet the step is a full (1, 0): the later arrow
  // wins, where a sum would have cancelled out.
  EXPECT_EQ(s.navigate, glm::ivec2(1, 0)) << "arrows also step the focus";
  for (SDL_Scancode k : {SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_DELETE, SDL_SCANCODE_BACKSPACE,
                         SDL_SCANCODE_A, SDL_SCANCODE_RIGHT})
    Key(k, false);
  Key(SDL_SCANCODE_UP, true);
  // Focus steps count downwards, so Up is -1 here while it is +1 in `move`.
  EXPECT_EQ(window_->PollEvents().navigate, glm::ivec2(0, -1));
  Key(SDL_SCANCODE_UP, false);
  EXPECT_EQ(window_->PollEvents().navigate, glm::ivec2(0, 0));
}

TEST_F(WindowTest, MouseAndFirstFingerDriveThePointer) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  InputState s = window_->PollEvents();
  EXPECT_TRUE(s.pointer.pressed);
  EXPECT_TRUE(s.pointer.down);
  EXPECT_FALSE(s.pointer.touch);
  EXPECT_EQ(s.pointer.position, glm::vec2(100, 200));

  Mouse(SDL_MOUSEMOTION, 130, 180);
  Mouse(SDL_MOUSEMOTION, 140, 170);
  s = window_->PollEvents();
  EXPECT_FALSE(s.pointer.pressed);
  EXPECT_TRUE(s.pointer.down);
  // The delta adds up all motion of one poll, measured from the last known position: 100 to 140 is
  // 40, and 200 to 170 is -30.
  EXPECT_EQ(s.pointer.delta, glm::vec2(40, -30));

  Mouse(SDL_MOUSEBUTTONUP, 140, 170);
  s = window_->PollEvents();
  EXPECT_TRUE(s.pointer.released);
  EXPECT_FALSE(s.pointer.down);

  // A tap: down and up inside one poll, in window points from normalised touch coordinates.
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID);  // SDL's copy of the touch is ignored
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);                // a second finger does not steal it
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  s = window_->PollEvents();
  EXPECT_TRUE(s.pointer.pressed);
  EXPECT_TRUE(s.pointer.down);
  EXPECT_TRUE(s.pointer.touch);
  // Half of 720 and a quarter of 1280. The position would differ had the mouse copy at (1, 1) or
  // finger 8 been followed.
  EXPECT_EQ(s.pointer.position, glm::vec2(360, 320));

  Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  s = window_->PollEvents();
  EXPECT_TRUE(s.pointer.released);
  EXPECT_FALSE(s.pointer.down);
  // From 0.25 to 0.5 of 1280 is 320 points. Movement in the poll that also lifts the finger is
  // still counted.
  EXPECT_EQ(s.pointer.delta, glm::vec2(0, 320));
  // Lifts the second finger too, so no touch is left open for later tests.
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  window_->PollEvents();
}

TEST_F(WindowTest, GamepadSticksLoseTheirDeadZone) {
  struct Case {
    std::int16_t x, y;
    glm::vec2 expected;
  };
  const float d = std::sqrt(0.5f);
  // 3000 is about 9% of full travel on each axis and counts as rest. The vertical axis is flipped
  // so that up is positive, and the corner, with a raw length of 1.41, is cut back to length 1.
  for (const Case& tc : {Case{0, 0, {0, 0}}, Case{3000, -3000, {0, 0}}, Case{32767, 0, {1, 0}},
                         Case{0, -32767, {0, 1}}, Case{32767, 32767, {d, -d}}}) {
    SCOPED_TRACE(testing::Message() << tc.x << "," << tc.y);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, tc.x);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, tc.y);
    const InputState s = window_->PollEvents();
    EXPECT_NEAR(s.leftStick.x, tc.expected.x, 1e-3f);
    EXPECT_NEAR(s.leftStick.y, tc.expected.y, 1e-3f);
    EXPECT_EQ(s.rightStick, glm::vec2(0.0f));
  }
  // Halfway out past the dead zone reads as a little under half.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
  // 16384 of 32767 is half the raw travel. The bounds leave room for the exact dead zone but rule
  // out an unscaled 0.5.
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  const float x = window_->PollEvents().leftStick.x;
  EXPECT_GT(x, 0.35f);
  EXPECT_LT(x, 0.5f);
  // Centres the stick before the flicks below, as a stick still held out would not count as a new
  // flick.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  window_->PollEvents();

  // Flicks of the stick step the UI focus once each; it must come back to the middle between them.
  struct Flick {
    std::int16_t x, y;
    glm::ivec2 step;
  };
  // The order matters, as each entry starts from where the last one left the stick. (32000, 2000)
  // gives no step because the stick never came back, and in (-30000, 8000) the smaller vertical
  // part adds none. Up is -1, unlike in `leftStick`.
  for (const Flick& f : {Flick{32767, 0, {1, 0}}, Flick{32000, 2000, {0, 0}}, Flick{0, 0, {0, 0}},
                         Flick{0, -32767, {0, -1}}, Flick{0, 0, {0, 0}}, Flick{-30000, 8000, {-1, 0}}}) {
    SCOPED_TRACE(testing::Message() << "stick at " << f.x << "," << f.y);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, f.x);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, f.y);
    EXPECT_EQ(window_->PollEvents().navigate, f.step);
  }
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  window_->PollEvents();
}

TEST_F(WindowTest, BackgroundAndForegroundAreSignalledOnce) {
  struct Step {
    std::string name;
    std::function<void()> push;
    // `entered` and `left` are the changes reported by one poll, `left` meaning that the
    // background was left; `inBackground` is the state after it.
    bool entered, left, inBackground;
  };
  // The steps form one story and cannot be reordered: each expectation rests on the state left by
  // the step before. In the last one both changes are reported although the state ends as it
  // began.
  const std::vector<Step> steps = {
      {"phone home button", [] { Push(SDL_APP_WILLENTERBACKGROUND); }, true, false, true},
      {"then did-enter is no news", [] { Push(SDL_APP_DIDENTERBACKGROUND); }, false, false, true},
      {"back on screen", [] { Push(SDL_APP_DIDENTERFOREGROUND); }, false, true, false},
      {"restore without minimise is nothing", [] { WindowEvent(SDL_WINDOWEVENT_RESTORED); }, false, false, false},
      {"minimised", [] { WindowEvent(SDL_WINDOWEVENT_MINIMIZED); }, true, false, true},
      {"restored", [] { WindowEvent(SDL_WINDOWEVENT_RESTORED); }, false, true, false},
      {"hidden and back in one poll",
       [] {
         WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
         WindowEvent(SDL_WINDOWEVENT_RESTORED);
       },
       true, true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.push();
    const InputState s = window_->PollEvents();
    EXPECT_EQ(s.enteredBackground, step.entered);
    EXPECT_EQ(s.enteredForeground, step.left);
    EXPECT_EQ(s.inBackground, step.inBackground);
  }
}

TEST_F(WindowTest, QuitAndResizeAreReported) {
  Push(SDL_QUIT);
  EXPECT_TRUE(window_->PollEvents().quitRequested);
  // A pushed close event does not make SDL add a quit event of its own, so the window has to treat
  // the close as a request to quit.
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(window_->PollEvents().quitRequested);
  EXPECT_FALSE(window_->PollEvents().quitRequested);

  // Resizes the real window, so the events come from SDL rather than from a helper.
  SDL_SetWindowSize(window_->sdlWindow(), 600, 900);
  InputState s = window_->PollEvents();
  EXPECT_TRUE(s.resized);
  EXPECT_EQ(s.windowSize, glm::ivec2(600, 900));
  EXPECT_FALSE(window_->PollEvents().resized);
  // Back to the size that other tests count on, for instance when they turn touches into points.
  SDL_SetWindowSize(window_->sdlWindow(), 720, 1280);
  EXPECT_TRUE(window_->PollEvents().resized);
}

}  // namespace

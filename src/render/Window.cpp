/*
 * Opens the SDL window with its OpenGL ES 3 context and turns SDL's event queue into one
 * InputState per PollEvents call. Create must succeed first, since it sizes the key table and sets
 * up the context the other methods use. PollEvents starts from a blank state, so presses and other
 * one-off events last for a single call, while held keys, the pointer, stick axes, open pads and
 * the background flag live in members between calls. Once the queue is empty, the continuous
 * values such as movement are derived from those members.
 */
#include "render/Window.h"

#include <algorithm>
#include <cmath>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include "engine/ui/TextEdit.h"

namespace render {
namespace {

// Sticks rest a little off centre; the dead zone is removed and the rest rescaled to 0..1.
constexpr float kStickDeadZone = 0.15f;

// Removes the dead zone by length, so the direction is kept and there is no jump at its edge. A
// length of 0.575 becomes (0.575 - 0.15) / 0.85 = 0.5, and a corner reading of length 1.41 is
// capped at 1. The early return also keeps a zero length out of the division.
glm::vec2 ShapeStick(float x, float y) {
  glm::vec2 v(x, -y);  // SDL's y grows downwards, the game's forward is up
  const float len = glm::length(v);
  if (len <= kStickDeadZone) return glm::vec2(0.0f);
  const float scaled = std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
  return v * (scaled / len);
}

// Indexes without a bounds check, so `keys` has to span SDL_NUM_SCANCODES as Create sizes it.
bool Held(const std::vector<bool>& keys, SDL_Scancode a, SDL_Scancode b) {
  return keys[static_cast<std::size_t>(a)] || keys[static_cast<std::size_t>(b)];
}

}  // namespace

// Returns the saved geometry untouched when it lies wholly on one display with room for the title
// bar. Otherwise only its size is kept, shrunk if need be and centred on the first display. A
// saved size that is zero or negative is ignored, position and all.
WindowGeometry PlaceWindow(glm::ivec2 wanted, const std::optional<WindowGeometry>& saved,
                           const std::vector<DisplayArea>& displays) {
  if (saved && saved->size.x > 0 && saved->size.y > 0) {
    for (const DisplayArea& d : displays) {
      const glm::ivec2 end = saved->position + saved->size;
      // The title bar sits above the client area: it has to be reachable too.
      const bool inside = saved->position.x >= d.origin.x && saved->position.y - kTitleBarRoom >= d.origin.y &&
                          end.x <= d.origin.x + d.size.x && end.y <= d.origin.y + d.size.y;
      if (inside) return *saved;
    }
    wanted = saved->size;
  }
  wanted = glm::max(wanted, glm::ivec2(1));
  if (displays.empty()) return {glm::ivec2(0), wanted};
  const DisplayArea& d = displays.front();
  const glm::vec2 room(std::max(1, d.size.x), std::max(1, d.size.y - kTitleBarRoom));
  // One factor for both sides keeps the aspect, and the 1.0 stops a small window from being
  // enlarged. With room for 1000 x 800, a wanted 1200 x 1600 gives min(1, 0.83, 0.5) = 0.5, so 600
  // x 800, placed 200 in from the left.
  const float shrink = std::min({1.0f, room.x / static_cast<float>(wanted.x), room.y / static_cast<float>(wanted.y)});
  // A very long, thin window could floor to 0 on its short side, hence the least size of 1.
  const glm::ivec2 size = glm::max(glm::ivec2(glm::floor(glm::vec2(wanted) * shrink)), glm::ivec2(1));
  const glm::ivec2 free = glm::ivec2(room) - size;
  return {d.origin + glm::ivec2(free.x / 2, kTitleBarRoom + free.y / 2), size};
}

// Each step needs the ones before it: hints and subsystems, then the GL attributes, which SDL
// reads when the window is made, then window, context and Dear ImGui. On failure it returns null,
// and the half-built Window's destructor releases what was already made.
std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  const auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    // The message is built here, before the unique_ptr unwinds, because the destructor's own SDL
    // calls could replace the current error.
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  std::unique_ptr<Window> w(new Window());
  w->_keysHeld.assign(SDL_NUM_SCANCODES, false);

  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  // We link libGLESv2 directly, so let SDL create the context through EGL everywhere.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  // Touches still reach Dear ImGui as mouse events; the pointer logic tells them apart.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  std::uint32_t flags = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
  if (SDL_InitSubSystem(flags) != 0) {
    flags = SDL_INIT_VIDEO | SDL_INIT_EVENTS;  // no gamepads is no reason to stop
    if (SDL_InitSubSystem(flags) != 0) return fail("SDL_Init");
  }
  // Keeps the flags that did succeed, with or without gamepads, so the destructor quits the same
  // subsystems.
  w->_initFlags = flags;

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The scene draws into its own framebuffer with depth; the window only receives the result.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  std::uint32_t windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) windowFlags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) windowFlags |= SDL_WINDOW_HIDDEN;
  WindowGeometry place{{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED}, {options.width, options.height}};
  if (options.fitToDisplay) {
    std::vector<DisplayArea> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      // Usable bounds leave out taskbars and docks. A display that cannot be queried or reports an
      // empty area is skipped, and with none left PlaceWindow falls back to position 0, 0.
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) displays.push_back({{r.x, r.y}, {r.w, r.h}});
    }
    place = PlaceWindow({options.width, options.height}, options.restore, displays);
  }
  w->_window = SDL_CreateWindow(options.title.c_str(), place.position.x, place.position.y, place.size.x,
                                place.size.y, windowFlags);
  if (!w->_window) return fail("SDL_CreateWindow");
  w->_context = SDL_GL_CreateContext(w->_window);
  if (!w->_context) return fail("SDL_GL_CreateContext (OpenGL ES 3.0)");
  if (SDL_GL_MakeCurrent(w->_window, w->_context) != 0) return fail("SDL_GL_MakeCurrent");
  // Asks the live context for its version rather than relying on the one requested above.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    SDL_SetError("context is OpenGL ES %d, need 3", major);
    return fail("OpenGL ES version");
  }
  // _vsync records what was granted, not what was asked: a refused interval leaves it false, and
  // swapping is then explicitly set not to wait.
  w->_vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!w->_vsync) SDL_GL_SetSwapInterval(0);
  // Seeds the comparison in PollEvents, so the first poll does not report a resize unless the size
  // has really changed.
  w->_lastDrawable = w->DrawableSize();

  if (options.ui) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the game's, not the player's
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(w->_window, w->_context)) {
      ImGui::DestroyContext();
      // Set after DestroyContext and just before fail, which reads its text back through
      // SDL_GetError.
      SDL_SetError("Dear ImGui back ends refused the window");
      return fail("Dear ImGui");
    }
    // Set only once the back end is up, because the destructor takes it as leave to shut that back
    // end down.
    w->_ui = true;
  }
  return w;
}

// Releases in the reverse order of Create: Dear ImGui's back end while its window still exists,
// the context before the window, and the subsystems last, after the pads opened through them are
// closed.
Window::~Window() {
  if (_ui) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  for (auto& pad : _pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.second));
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  if (_initFlags) SDL_QuitSubSystem(_initFlags);
}

// The flag makes several events for one change count once: WILLENTERBACKGROUND followed by
// DIDENTERBACKGROUND sets enteredBackground a single time. EnterForeground mirrors it, so coming
// forward is reported only after a known background.
void Window::EnterBackground(InputState& state) {
  if (_inBackground) return;
  _inBackground = true;
  state.enteredBackground = true;
}

void Window::EnterForeground(InputState& state) {
  if (!_inBackground) return;
  _inBackground = false;
  state.enteredForeground = true;
}

// Records the held state for both press and release, then handles presses in two passes. The first
// switch also runs for auto-repeat, so the caret and the focus keep moving while a key is held;
// the second is reached by the initial press alone, so holding Return confirms once.
void Window::HandleKey(int scancode, int modifiers, bool down, bool repeat, InputState& state) {
  if (scancode < 0 || scancode >= static_cast<int>(_keysHeld.size())) return;
  _keysHeld[static_cast<std::size_t>(scancode)] = down;
  if (!down) return;
  // Editing keys go in the typed stream, in their place among the letters; held down, they repeat.
  const bool ctrl = (modifiers & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE:
      state.text += ctrl ? engine::TextEdit::kDeleteWord : engine::TextEdit::kBackspace;
      break;
    case SDL_SCANCODE_DELETE:
      state.text += engine::TextEdit::kDelete;
      break;
    case SDL_SCANCODE_LEFT:
      // Left and right feed both the text stream and focus navigation, as this layer does not know
      // whether a field is being edited.
      state.text += engine::TextEdit::kLeft;
      state.navigate.x = -1;
      break;
    case SDL_SCANCODE_RIGHT:
      state.text += engine::TextEdit::kRight;
      state.navigate.x = 1;
      break;
    case SDL_SCANCODE_UP:
      state.navigate.y = -1;
      break;
    case SDL_SCANCODE_DOWN:
      state.navigate.y = 1;
      break;
    case SDL_SCANCODE_HOME:
      state.text += engine::TextEdit::kHome;
      break;
    case SDL_SCANCODE_END:
      state.text += engine::TextEdit::kEnd;
      break;
    case SDL_SCANCODE_A:
      if (ctrl) state.text += engine::TextEdit::kSelectAll;
      break;
    default:
      break;
  }
  if (repeat) return;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      state.returnPressed = true;
      state.confirmPressed = true;
      break;
    case SDL_SCANCODE_SPACE:
      state.confirmPressed = true;
      break;
    case SDL_SCANCODE_ESCAPE:
      state.backPressed = true;
      state.pausePressed = true;
      break;
    case SDL_SCANCODE_AC_BACK:
      state.backPressed = true;
      break;
    case SDL_SCANCODE_P:
      state.pausePressed = true;
      break;
    default:
      break;
  }
}

InputState Window::PollEvents() {
  InputState state;
  const glm::vec2 size = Size();
  // Adds to the delta rather than setting it, so several motion events in one poll sum to the
  // whole path.
  const auto movePointer = [&](glm::vec2 to) {
    state.pointer.delta += to - _pointerPos;
    _pointerPos = to;
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (_ui) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        state.quitRequested = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        EnterBackground(state);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        EnterForeground(state);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
            EnterBackground(state);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            EnterForeground(state);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            state.quitRequested = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys released while unfocused never reach us; do not leave the hero running.
            std::fill(_keysHeld.begin(), _keysHeld.end(), false);
            state.focusLost = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(e.key.keysym.scancode, e.key.keysym.mod, e.type == SDL_KEYDOWN, e.key.repeat != 0, state);
        break;
      case SDL_TEXTINPUT:
        state.text += e.text.text;
        break;
      case SDL_FINGERDOWN:
        // Only one finger is followed, and -1 means none; further fingers are ignored until it
        // lifts. The position is set directly, not through movePointer, so the jump to a new touch
        // does not count as a drag. SDL gives touches as 0..1 fractions of the window, hence the
        // multiplication by its size.
        if (_finger < 0) {
          _finger = e.tfinger.fingerId;
          _pointerPos = glm::vec2(e.tfinger.x, e.tfinger.y) * size;
          state.pointer.pressed = true;
          state.pointer.touch = true;
        }
        break;
      case SDL_FINGERMOTION:
        if (e.tfinger.fingerId == _finger) {
          movePointer(glm::vec2(e.tfinger.x, e.tfinger.y) * size);
          state.pointer.touch = true;
        }
        break;
      case SDL_FINGERUP:
        if (e.tfinger.fingerId == _finger) {
          movePointer(glm::vec2(e.tfinger.x, e.tfinger.y) * size);
          _finger = -1;
          state.pointer.released = true;
          state.pointer.touch = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also sends mouse events made from touches, marked SDL_TOUCH_MOUSEID. They are
        // skipped here because the finger events already cover them and one tap would otherwise
        // press twice.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && _finger < 0) {
          movePointer(glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          _mouseDown = true;
          state.pointer.pressed = true;
          state.pointer.touch = false;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // Requires _mouseDown, so a release whose press was ignored reports nothing.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && _mouseDown) {
          movePointer(glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          _mouseDown = false;
          state.pointer.released = true;
          state.pointer.touch = false;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && _finger < 0) {
          movePointer(glm::vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          state.pointer.touch = false;
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // When a pad is added, `which` is a device index, but on removal it is an instance id. The
        // instance id is therefore looked up here and stored with the pad, so that the removal
        // case can find it.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
          const bool known = std::any_of(_pads.begin(), _pads.end(), [&](const auto& p) { return p.first == id; });
          if (known) {
            SDL_GameControllerClose(pad);  // opening twice only added a reference
          } else {
            _pads.emplace_back(id, pad);
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (auto it = _pads.begin(); it != _pads.end(); ++it) {
          if (it->first == e.cdevice.which) {
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
            _pads.erase(it);
            break;
          }
        }
        // Without a pad no further axis events arrive, so a stick held over at that moment would
        // otherwise keep steering.
        if (_pads.empty()) _axes.fill(0.0f);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // The stick axes come first in SDL's numbering, up to RIGHTY; the triggers after them are
        // dropped. The clamp matters for -32768, which divides to slightly below -1. All pads
        // write to the same axes, so the latest event wins.
        if (e.caxis.axis <= SDL_CONTROLLER_AXIS_RIGHTY) {
          _axes[e.caxis.axis] = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        switch (e.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_A:
            state.confirmPressed = true;
            break;
          case SDL_CONTROLLER_BUTTON_B:
          case SDL_CONTROLLER_BUTTON_BACK:
            state.backPressed = true;
            break;
          case SDL_CONTROLLER_BUTTON_START:
            state.pausePressed = true;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_UP:
            state.navigate.y = -1;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            state.navigate.y = 1;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            state.navigate.x = -1;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            state.navigate.x = 1;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

  // Worked out after the queue is drained, so a quick tap within one poll shows pressed and
  // released both true with down false.
  state.pointer.down = _finger >= 0 || _mouseDown;
  state.pointer.position = _pointerPos;
  glm::vec2 move(0.0f);
  move.x = (Held(_keysHeld, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) ? 1.0f : 0.0f) -
           (Held(_keysHeld, SDL_SCANCODE_A, SDL_SCANCODE_LEFT) ? 1.0f : 0.0f);
  move.y = (Held(_keysHeld, SDL_SCANCODE_W, SDL_SCANCODE_UP) ? 1.0f : 0.0f) -
           (Held(_keysHeld, SDL_SCANCODE_S, SDL_SCANCODE_DOWN) ? 1.0f : 0.0f);
  // Opposite keys have already cancelled to 0. A diagonal such as W with D is (1, 1), of length
  // 1.41, and is normalised to about (0.71, 0.71) so that it is no faster than a straight line.
  state.move = glm::length(move) > 1.0f ? glm::normalize(move) : move;
  state.leftStick = ShapeStick(_axes[SDL_CONTROLLER_AXIS_LEFTX], _axes[SDL_CONTROLLER_AXIS_LEFTY]);
  state.rightStick = ShapeStick(_axes[SDL_CONTROLLER_AXIS_RIGHTX], _axes[SDL_CONTROLLER_AXIS_RIGHTY]);
  // A flick of the left stick is one focus step; it has to come back near the middle first.
  const float reach = glm::length(state.leftStick);
  // Two thresholds keep a stick trembling near one of them from stepping repeatedly. They apply to
  // the shaped value: 0.6 is a raw deflection of 0.15 + 0.6 * 0.85 = 0.66, and 0.3 is about 0.41.
  if (!_stickFlicked && reach > 0.6f) {
    _stickFlicked = true;
    const glm::vec2 v = state.leftStick;
    if (std::abs(v.x) > std::abs(v.y)) {
      state.navigate.x = v.x > 0.0f ? 1 : -1;
    } else {
      state.navigate.y = v.y > 0.0f ? -1 : 1;  // the stick's forward is up the screen
    }
  } else if (_stickFlicked && reach < 0.3f) {
    _stickFlicked = false;
  }
  state.gamepadConnected = !_pads.empty();
  state.inBackground = _inBackground;
  state.windowSize = Size();
  const glm::ivec2 drawable = DrawableSize();
  // Compares pixels, not points, so a change of density alone, as on moving to another screen,
  // counts as a resize too.
  state.resized = drawable != _lastDrawable;
  _lastDrawable = drawable;
  if (_ui) {
    const ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui updates these flags when a frame begins, so they reflect the last frame started
    // rather than the events just read.
    state.uiWantsPointer = io.WantCaptureMouse;
    state.uiWantsKeyboard = io.WantCaptureKeyboard;
  }
  return state;
}

void Window::Present() { SDL_GL_SwapWindow(_window); }

// Pixels per window point, taken from the widths: 2560 pixels over 1280 points is 2. A zero width
// gives 1 instead of a division by zero.
float Window::PixelDensity() const {
  const glm::ivec2 points = Size(), pixels = DrawableSize();
  if (points.x <= 0 || pixels.x <= 0) return 1.0f;
  return static_cast<float>(pixels.x) / static_cast<float>(points.x);
}

// Gives position and size in the form PlaceWindow takes as `saved`, so the result can be passed
// back through WindowOptions::restore.
WindowGeometry Window::Geometry() const {
  WindowGeometry g;
  SDL_GetWindowPosition(_window, &g.position.x, &g.position.y);
  g.size = Size();
  return g;
}

glm::ivec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  return {w, h};
}

}  // namespace render

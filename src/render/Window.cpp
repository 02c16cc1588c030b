#include "render/Window.h"

#include <algorithm>
#include <cmath>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

namespace render {
namespace {

// Sticks rest a little off centre; the dead zone is removed and the rest rescaled to 0..1.
constexpr float kStickDeadZone = 0.15f;

glm::vec2 ShapeStick(float x, float y) {
  glm::vec2 v(x, -y);  // SDL's y grows downwards, the game's forward is up
  const float len = glm::length(v);
  if (len <= kStickDeadZone) return glm::vec2(0.0f);
  const float scaled = std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
  return v * (scaled / len);
}

bool Held(const std::vector<bool>& keys, SDL_Scancode a, SDL_Scancode b) {
  return keys[static_cast<std::size_t>(a)] || keys[static_cast<std::size_t>(b)];
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  const auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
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
  w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, windowFlags);
  if (!w->_window) return fail("SDL_CreateWindow");
  w->_context = SDL_GL_CreateContext(w->_window);
  if (!w->_context) return fail("SDL_GL_CreateContext (OpenGL ES 3.0)");
  if (SDL_GL_MakeCurrent(w->_window, w->_context) != 0) return fail("SDL_GL_MakeCurrent");
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    SDL_SetError("context is OpenGL ES %d, need 3", major);
    return fail("OpenGL ES version");
  }
  w->_vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!w->_vsync) SDL_GL_SetSwapInterval(0);
  w->_lastDrawable = w->DrawableSize();

  if (options.ui) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the game's, not the player's
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(w->_window, w->_context) || !ImGui_ImplOpenGL3_Init("#version 300 es")) {
      ImGui::DestroyContext();
      SDL_SetError("Dear ImGui back ends refused the window");
      return fail("Dear ImGui");
    }
    w->_ui = true;
  }
  return w;
}

Window::~Window() {
  if (_ui) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  for (auto& pad : _pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.second));
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  if (_initFlags) SDL_QuitSubSystem(_initFlags);
}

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

void Window::HandleKey(int scancode, bool down, bool repeat, InputState& state) {
  if (scancode < 0 || scancode >= static_cast<int>(_keysHeld.size())) return;
  _keysHeld[static_cast<std::size_t>(scancode)] = down;
  if (down && scancode == SDL_SCANCODE_BACKSPACE) state.text += '\b';  // held down, it keeps deleting
  if (!down || repeat) return;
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
        HandleKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.repeat != 0, state);
        break;
      case SDL_TEXTINPUT:
        state.text += e.text.text;
        break;
      case SDL_FINGERDOWN:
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
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && _finger < 0) {
          movePointer(glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          _mouseDown = true;
          state.pointer.pressed = true;
          state.pointer.touch = false;
        }
        break;
      case SDL_MOUSEBUTTONUP:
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
        if (_pads.empty()) _axes.fill(0.0f);
        break;
      case SDL_CONTROLLERAXISMOTION:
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
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

  state.pointer.down = _finger >= 0 || _mouseDown;
  state.pointer.position = _pointerPos;
  glm::vec2 move(0.0f);
  move.x = (Held(_keysHeld, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) ? 1.0f : 0.0f) -
           (Held(_keysHeld, SDL_SCANCODE_A, SDL_SCANCODE_LEFT) ? 1.0f : 0.0f);
  move.y = (Held(_keysHeld, SDL_SCANCODE_W, SDL_SCANCODE_UP) ? 1.0f : 0.0f) -
           (Held(_keysHeld, SDL_SCANCODE_S, SDL_SCANCODE_DOWN) ? 1.0f : 0.0f);
  state.move = glm::length(move) > 1.0f ? glm::normalize(move) : move;
  state.leftStick = ShapeStick(_axes[SDL_CONTROLLER_AXIS_LEFTX], _axes[SDL_CONTROLLER_AXIS_LEFTY]);
  state.rightStick = ShapeStick(_axes[SDL_CONTROLLER_AXIS_RIGHTX], _axes[SDL_CONTROLLER_AXIS_RIGHTY]);
  state.gamepadConnected = !_pads.empty();
  state.inBackground = _inBackground;
  state.windowSize = Size();
  const glm::ivec2 drawable = DrawableSize();
  state.resized = drawable != _lastDrawable;
  _lastDrawable = drawable;
  if (_ui) {
    const ImGuiIO& io = ImGui::GetIO();
    state.uiWantsPointer = io.WantCaptureMouse;
    state.uiWantsKeyboard = io.WantCaptureKeyboard;
  }
  return state;
}

void Window::Present() { SDL_GL_SwapWindow(_window); }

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

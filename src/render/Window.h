#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace render {

/// A display's usable area (without task bars and docks), in points.
struct DisplayArea {
  glm::ivec2 origin{0};
  glm::ivec2 size{0};
};

/// A window's client area: top-left corner and size, in points.
struct WindowGeometry {
  glm::ivec2 position{0};
  glm::ivec2 size{0};
  bool operator==(const WindowGeometry&) const = default;
};

/// Room kept above a window for its title bar when fitting it to a display, points.
inline constexpr int kTitleBarRoom = 32;

/// Where a window opens on `displays` (the first is the primary one): `saved` as it was when it
/// still lies wholly on one display's usable area; otherwise the saved size (or `wanted` without
/// one) shrunk keeping its aspect to fit the primary display below a title bar, centred there.
/// Without displays, `wanted` (or the saved size) as it is, at the origin.
WindowGeometry PlaceWindow(glm::ivec2 wanted, const std::optional<WindowGeometry>& saved,
                           const std::vector<DisplayArea>& displays);

/// How the game window starts.
struct WindowOptions {
  std::string title = "Whirl Arena";
  int width = 720;    ///< Window points; portrait phone shape by default.
  int height = 1280;  ///< Window points.
  bool resizable = true;
  bool vsync = true;   ///< Falls back to no vsync when the driver refuses.
  bool hidden = false;
  bool ui = true;      ///< Creates the Dear ImGui context and its SDL and OpenGL back ends.
  /// Opens where PlaceWindow says on the real displays: fitted to the first one (keeping the
  /// shape), or at `restore` when that still lies on a display. Off: centred at the size asked.
  bool fitToDisplay = false;
  /// The previous session's window, tried first when fitting.
  std::optional<WindowGeometry> restore;
  /// RunWindowed only: restore the last session's window from the preferences and store it
  /// when the game ends (off when the size was asked for explicitly).
  bool remember = false;
  /// RunWindowed only: when set, play `frames` frames of 1/60 s, save the picture there as a PNG
  /// and return, with no real-time waiting.
  std::string screenshot;
  int frames = 180;  ///< RunWindowed only: frames before the screenshot.
  /// RunWindowed only: at exit, print what the frames cost as one JSON line (FrameStats::ToJson).
  bool stats = false;
  /// RunWindowed only: "low", "medium", "high" or "auto". Empty is auto, except for a screenshot,
  /// which then holds the default tier so the picture does not depend on the machine's speed.
  std::string quality;
};

/// Touch or mouse, whichever the player uses: the first finger down, else the left button.
struct PointerInput {
  bool down = false;      ///< Held at the end of the poll.
  bool pressed = false;   ///< Went down during the poll (may be set together with `released`).
  bool released = false;  ///< Went up during the poll.
  bool touch = false;     ///< The last pointer event came from a finger.
  glm::vec2 position{0.0f};  ///< Window points, origin top-left, +y down.
  glm::vec2 delta{0.0f};     ///< Movement during the poll, window points.
};

/// What the player and the system did since the previous PollEvents.
struct InputState {
  PointerInput pointer;
  glm::vec2 move{0.0f};        ///< Arrows / WASD: x right, y forward (up arrow, W); length <= 1.
  glm::vec2 leftStick{0.0f};   ///< Gamepad, dead zone removed, y forward = +1; length <= 1.
  glm::vec2 rightStick{0.0f};  ///< Same as leftStick.
  bool gamepadConnected = false;
  bool confirmPressed = false;  ///< Space, Enter or gamepad A went down.
  bool backPressed = false;     ///< Escape, Android back or gamepad B / Back went down.
  bool pausePressed = false;    ///< Escape, P or gamepad Start went down.
  /// One step of UI focus: an arrow key press (repeats too), the d-pad, or a flick of the left
  /// stick; x right, y down, each -1, 0 or 1.
  glm::ivec2 navigate{0};
  bool returnPressed = false;   ///< Return or keypad Enter went down (ends text entry).
  /// What was typed, in order: UTF-8 text (while SDL text input is on) with the editing keys
  /// among it as engine::TextEdit's codes (Backspace, Ctrl+Backspace, Delete, left and right
  /// arrows, Home, End, Ctrl+A), key repeats included.
  std::string text;
  bool quitRequested = false;   ///< Window closed or the system asked to quit.
  bool enteredBackground = false;  ///< App hidden (phone home button, window minimised).
  bool enteredForeground = false;  ///< App back on screen after enteredBackground.
  bool inBackground = false;       ///< Still hidden at the end of the poll.
  bool focusLost = false;          ///< The window lost the keyboard focus (another window came up).
  bool resized = false;            ///< The drawable size changed.
  bool uiWantsPointer = false;     ///< Dear ImGui is using the pointer: do not steer with it.
  bool uiWantsKeyboard = false;    ///< Dear ImGui has keyboard focus.
  glm::ivec2 windowSize{0};        ///< Window points at the end of the poll.
};

/// The SDL2 window with its OpenGL ES 3.0 context (and the Dear ImGui context when asked for).
/// One per process; it must outlive the Renderer drawn into it.
class Window {
 public:
  /// Opens the window and makes its context current; null (and `error` filled) when SDL, the
  /// window or a GLES 3.0 context cannot be had.
  static std::unique_ptr<Window> Create(const WindowOptions& options = {}, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Drains SDL's queue, forwards each event to Dear ImGui, and sums up what happened.
  InputState PollEvents();
  /// Shows the frame drawn since the last call (swaps buffers; waits for vsync when on).
  void Present();

  /// Window size in points.
  [[nodiscard]] glm::ivec2 Size() const;
  /// Framebuffer size in pixels (larger than Size on high-density screens).
  [[nodiscard]] glm::ivec2 DrawableSize() const;
  /// Pixels per point (DrawableSize over Size; 1 on ordinary screens, 2 on most phones).
  [[nodiscard]] float PixelDensity() const;
  /// Where the window is now and how big (client area, points).
  [[nodiscard]] WindowGeometry Geometry() const;
  /// True when vsync was granted.
  [[nodiscard]] bool vsync() const { return _vsync; }
  /// True when the Dear ImGui context and back ends are up.
  [[nodiscard]] bool ui() const { return _ui; }
  /// The SDL window, for code that needs SDL directly.
  [[nodiscard]] SDL_Window* sdlWindow() const { return _window; }

 private:
  Window() = default;
  void HandleKey(int scancode, int modifiers, bool down, bool repeat, InputState& state);
  void EnterBackground(InputState& state);
  void EnterForeground(InputState& state);

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  std::uint32_t _initFlags = 0;
  bool _vsync = false;
  bool _ui = false;
  bool _inBackground = false;
  std::vector<bool> _keysHeld;
  glm::ivec2 _lastDrawable{0};
  // Pointer tracking: the finger that owns the pointer, or -1 for none.
  std::int64_t _finger = -1;
  bool _mouseDown = false;
  glm::vec2 _pointerPos{0.0f};
  // Gamepads by SDL instance id, and their last axis values (-32768..32767 scaled to -1..1).
  std::vector<std::pair<int, void*>> _pads;
  std::array<float, 4> _axes{};
  bool _stickFlicked = false;  // the left stick is out past the flick threshold
};

}  // namespace render

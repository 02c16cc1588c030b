#pragma once

#include <glm/glm.hpp>

#include "render/UiRenderer.h"
#include "render/Window.h"

namespace engine {
class Component;
class InputField;
class Joystick;
class Scene;
}  // namespace engine

namespace app {

/// What the window heard, turned into what the player does: taps click the button under them
/// (where they are released), a press on the lower half grabs the floating joystick, drags
/// scroll a row, a tapped field takes typing up to its limit, the keys and the gamepad walk
/// and press the buttons on screen or steer. It asks the UI's layout where everything is
/// (render::UiRenderer's hit tests) and keeps the UiInteraction the UI draws (the held
/// button, the caret, the keyboard's highlight); the UI itself writes nothing into the scene.
class InputMapper {
 public:
  explicit InputMapper(render::UiRenderer& ui);

  /// Runs one poll's input against the widgets as laid out now. What widgets do in reply (clicks,
  /// text changes, end of editing) is handed to the scene and runs during its next frame, the
  /// way the game's own code runs (a paused frame too, so a pause menu answers); the joystick
  /// and scrolling change at once. `window` is the window size in points, `camera` the view the
  /// world canvases are seen through.
  void HandleInput(engine::Scene& scene, const render::InputState& input, const render::CameraView& camera,
                   glm::vec2 window);
  /// The input field being typed into, or null.
  [[nodiscard]] engine::InputField* focused() const { return _ui.focused(); }

 private:
  [[nodiscard]] render::UiInteraction& S() { return _ui.interaction(); }
  void Focus(engine::Scene& scene, engine::InputField* field);
  void BeginPress(engine::Scene& scene, const render::InputState& input, glm::vec2 window);
  /// Moves the pressed stick for a finger at `finger` (window points).
  void DragStick(engine::Joystick& stick, glm::vec2 finger);
  /// Tells the scene's UiPresses (when anyone listens) that `widget` (or nothing) was pressed.
  void AnnouncePress(engine::Scene& scene, engine::Component* widget);
  void CollectFocusTargets();
  void RevealFocused();
  void HandleKeys(engine::Scene& scene, const render::InputState& input);

  render::UiRenderer& _ui;
};

/// Maps the joystick onto the scene's command record: its deflection (dragged by a finger or
/// the mouse, pushed by the keys or a gamepad) becomes the record's stick while the player
/// fills it. When the autopilot or a replay fills the record, the joystick shows the stick the
/// match last took instead, and nothing the window heard reaches the match.
void MapStick(engine::Scene& scene);

}  // namespace app

#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

/// Keyboard and gamepad focus over the widgets on screen: arrows, the d-pad or a flick of the
/// stick move it in the order the screen reads (rows top to bottom, left to right within a
/// row), and confirming presses it (a button is clicked; anything else is handed back to the
/// caller, e.g. a text field to start typing). Plain data fed with the widgets' boxes as laid
/// out, so it works the same in tests.
class FocusNavigator {
 public:
  /// A widget that can take focus and where it is on screen (window points, y down).
  struct Target {
    Component* widget = nullptr;
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
  };

  /// The widgets that can take focus now, in layout order. Focus stays on its widget while
  /// that is still listed and goes away otherwise.
  void SetTargets(std::vector<Target> targets);
  /// Moves focus one step: `step` is -1, 0 or 1 on each axis (x right, y down; a diagonal
  /// moves up or down). Up and down go to the row above or below, onto its widget nearest
  /// across, however narrow or offset its widgets are; left and right go to the neighbour in
  /// the row. The first and last rows, and a row's ends, keep focus where it is. With nothing
  /// focused the first step only focuses the default target. True when focus changed.
  bool Move(glm::ivec2 step);
  /// The targets in reading order: rows top to bottom, each left to right. Widgets share a row
  /// when the middle of one lies within the height of the other.
  [[nodiscard]] std::vector<std::vector<Component*>> Rows() const;
  /// Presses the focused widget (the default one when nothing is focused): a Button is clicked
  /// (when interactable). Returns the widget pressed, or null when there is none.
  Component* Confirm();
  /// What Confirm would press, focusing the default target when nothing is focused; presses
  /// nothing (for a caller that runs the press later, e.g. during the scene's next frame).
  Component* ConfirmTarget();
  /// Focuses `widget` if it is a target (null clears focus).
  void Focus(Component* widget);
  /// The focused widget, or null.
  [[nodiscard]] Component* focused() const { return _focus.Get(); }
  /// The widget focus starts on: the largest target (a screen's main button), the first of
  /// equals. Null without targets.
  [[nodiscard]] Component* DefaultTarget() const;
  /// Whether the highlight shows: after keys or the gamepad moved or pressed, not after a tap.
  bool visible = false;

 private:
  [[nodiscard]] const Target* Find(const Component* widget) const;
  [[nodiscard]] std::vector<std::vector<const Target*>> RowsOfTargets() const;
  std::vector<Target> _targets;
  Ref<Component> _focus;
};

}  // namespace engine

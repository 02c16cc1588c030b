#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

/// The unlock button's second ask. Coins are spent by a deliberate press only: the first press
/// turns the button into "SURE?" in a warm orange for kSeconds of real time, and a second press
/// within them goes through; a press anywhere else, or the time running out, puts it back.
/// Plain state over the button's own widgets, driven by UIManager (no component of its own, so
/// the arena's instance numbers stay as they were).
class UnlockConfirm {
 public:
  /// How long the button waits for the second press, real seconds (a paused clock never stops it).
  static constexpr double kSeconds = 3.0;
  /// The label while it waits; the price stays beside it ("SURE? 250").
  static constexpr const char* kAskText = "SURE?";
  /// The face while it waits: warm, unlike the blue of a plain unlock.
  static constexpr glm::vec4 kAskColor{0.98f, 0.5f, 0.12f, 1.0f};

  /// The button whose look it changes: its face (the Image on it) and its label (its first Text).
  void Attach(engine::Button& button);
  /// A press of the button at real time `now`: true when this press is the second one in time
  /// (the look goes back, the caller buys); otherwise the button now asks.
  bool Press(double now);
  /// Puts the button back (a press elsewhere, a purchase made another way).
  void Cancel();
  /// Puts the button back once the wait has passed at real time `now`.
  void Update(double now);
  /// Whether the button is waiting for the second press.
  [[nodiscard]] bool asking() const { return _asking; }

 private:
  engine::Ref<engine::Image> _face;
  engine::Ref<engine::Text> _label;
  glm::vec4 _restColor{1.0f};
  std::string _restText;
  bool _asking = false;
  double _until = 0.0;
};

}  // namespace game

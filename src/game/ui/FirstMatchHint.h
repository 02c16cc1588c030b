#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace game {

class UIManager;

/// How to play, once: at the start of a player's first match (no match finished yet, the stored
/// "LevelCounter" is 0) three short lines show under the hero, and fade out after
/// `holdSeconds`, or once the player has steered for `steerSeconds` (and the hint has been up
/// `leastSeconds`), whichever comes first. Being pushed around by hits is not steering.
/// A finished match counts, so the hint never comes back; a first match left unfinished (the
/// app closed mid-match) shows it again. Looks only: no gameplay, no random.
class FirstMatchHint : public engine::Component {
 public:
  static const char* TypeName() { return "FirstMatchHint"; }

  static constexpr const char* kLines[] = {"Drag to move", "Your sword spins by itself", "Walk into rivals and props"};

  float holdSeconds = 7.0f;    ///< Game seconds the hint stays at most.
  float steerSeconds = 0.6f;   ///< Seconds of steering before the hint may go.
  float leastSeconds = 3.5f;   ///< Game seconds it stays at least, time to read it, however soon the player steers.
  float fadeSeconds = 0.6f;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Image> background;
  std::vector<engine::Ref<engine::Text>> lines;

  /// The hint's panel on the HUD's screen canvas, drawn over the arena and under the HUD's
  /// panels; joins the scene after everything else, so no instance number of the arena moves.
  static FirstMatchHint& Build(engine::Scene& scene, UIManager& ui);

  void Start() override;
  void Update() override;

  /// The hint came up in this match.
  [[nodiscard]] bool shown() const { return _shown; }
  /// Its panel is on screen now (fading counts).
  [[nodiscard]] bool visible() const;

 private:
  void Show();
  void SetAlpha(float alpha);

  bool _shown = false;
  bool _fading = false;
  float _elapsed = 0.0f;
  float _fade = 0.0f;
  float _steered = 0.0f;
  float _backgroundAlpha = 0.0f;
};

}  // namespace game

#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Scene;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace game {

/// The menu's view of the chosen hero: close up, with the hero in the upper part of the screen
/// so the name entry and the cards below never cover it. The camera is live from the scene's
/// first frame and steps aside once the match starts, and the camera brain blends over to the
/// gameplay view.
class MenuCamera : public engine::Component {
 public:
  engine::Ref<engine::Transform> hero;       ///< Who the menu shows.
  engine::Ref<engine::Transform> aim;        ///< What the virtual camera looks at (moved here).
  glm::vec3 aimShift{0.0f, 0.0f, -3.0f};     ///< Aim point from the hero, metres, world axes:
                                             ///< towards the camera lifts the hero up the screen.

  /// Puts a menu camera on `scene` for `hero`, `offset` metres from it (world axes). Call after
  /// the gameplay camera exists, so the menu camera is the live one.
  static MenuCamera& Build(engine::Scene& scene, engine::Transform& hero, glm::vec3 offset = {0.0f, 6.0f, -9.0f});

  /// Keeps the aim on the hero; once the match has started, switches its camera off.
  void Update() override;
};

}  // namespace game

#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class MeshRenderer;
struct Mesh;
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

  glm::vec3 offset{0.0f, 6.0f, -9.0f};       ///< Camera from the hero, metres, world axes, before
                                             ///< it turns round the hero for a clear view.

  /// Puts a menu camera on `scene` for `hero`, `offset` metres from it (world axes). Call after
  /// the gameplay camera exists, so the menu camera is the live one.
  static MenuCamera& Build(engine::Scene& scene, engine::Transform& hero, glm::vec3 offset = {0.0f, 6.0f, -9.0f});

  /// Keeps the aim on the hero; once the match has started, switches its camera off. While the
  /// hero stands somewhere new (its spawn point), picks the view again.
  void Update() override;
  /// Turns the view round the hero (about the vertical) by the least angle that leaves a clear
  /// line from the camera to the hero's body: nothing drawn (a boulder, a tree, a crate, a
  /// rival) stands in between. Straight from `offset` when that is clear; the least covered
  /// view when none is.
  void Frame();
  /// Degrees the view is turned round the hero (0: straight from `offset`).
  [[nodiscard]] float turn() const { return _turn; }

 private:
  glm::vec3 _framedAt{1e9f};
  int _updates = 0;
  float _turn = 0.0f;
  glm::vec3 _aimTurned = aimShift;  // the aim's shift, turned with the view
  // Each drawn thing's world box from the last pick, and where it stood then: the scenery has
  // not moved by the second pick, and its every vertex need not be transformed again.
  struct DrawnBox {
    const engine::MeshRenderer* renderer = nullptr;
    const engine::Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    glm::mat4 world{1.0f};
    glm::vec3 min{0.0f}, max{0.0f};
  };
  std::vector<DrawnBox> _boxes;
};

}  // namespace game

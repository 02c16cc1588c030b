#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class ParticleEffect;
class Scene;
}  // namespace engine

namespace game {

class Character;

/// How a death looks. A drowned fighter throws up a splash and its body sinks below the surface
/// over a second. It only listens to the fighters' deaths and moves nothing the rules read: the
/// sinking body is the fighter's visible look, never its root or collider.
class DeathEffects : public engine::Component {
 public:
  static constexpr float kSinkSeconds = 1.0f;  ///< Real time the body takes to go under.
  static constexpr float kSinkDepth = 1.2f;    ///< How far below where it drowned it ends, in metres.

  /// The splashes are made here, up front, so a death creates no object of its own.
  static DeathEffects& Build(engine::Scene& scene);

  std::vector<engine::Ref<engine::ParticleEffect>> splashes;  ///< Reused in turn.

  void Awake() override;
  void Update() override;

 private:
  struct Sinking {
    engine::Ref<engine::GameObject> body;
    glm::vec3 start{0.0f};  ///< The look's local position when it drowned.
    float elapsed = 0.0f;
  };

  void Drowned(Character& who);

  std::vector<Sinking> _sinking;
  std::size_t _nextSplash = 0;
};

}  // namespace game

#pragma once

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
struct Mesh;
class MeshRenderer;
class ParticleEffect;
class Scene;
}  // namespace engine

namespace game {

class Character;

/// How a death looks. A drowned fighter throws up a splash and its body sinks below the surface
/// over a second. A cut fighter vanishes at the blow (the slicer's pieces take its place two
/// frames later), its cut faces are capped in its own colour, and its legs crumple while the
/// upper half flies. It only listens to the fighters' deaths and cuts and moves nothing the rules
/// read: the sinking body is the fighter's visible look, never its root or collider.
class DeathEffects : public engine::Component {
 public:
  static constexpr float kSinkSeconds = 1.0f;  ///< Real time the body takes to go under.
  static constexpr float kSinkDepth = 1.2f;    ///< The least it goes down, in metres (a taller body goes under whole).
  static constexpr float kSinkClearance = 0.1f;  ///< How far below the surface the top of its head ends, in metres.
  static constexpr float kTumbleSpeed = 9.0f;     ///< Radians a second the flying top turns.
  static constexpr float kSettleSeconds = 0.5f;   ///< Game time over which the drawn top comes to sit on its collider.
  static constexpr float kCollapseSeconds = 0.5f;  ///< Real time the cut legs take to crumple.
  static constexpr float kCollapsedHeight = 0.3f;  ///< What is left of the legs' height.

  /// A look's own colour: the mean colour of its torso, which the cut faces take.
  [[nodiscard]] static glm::vec4 BodyColor(const engine::GameObject& look);

  /// The splashes are made here, up front, so a death creates no object of its own.
  static DeathEffects& Build(engine::Scene& scene);

  std::vector<engine::Ref<engine::ParticleEffect>> splashes;  ///< Reused in turn.

  void Awake() override;
  /// Colours every fighter's cut faces and listens to its cuts (the fighters woke before this).
  void Start() override;
  void Update() override;

 private:
  struct Sinking {
    engine::Ref<engine::GameObject> body;
    glm::vec3 start{0.0f};  ///< The look's local position when it drowned.
    float depth = 0.0f;     ///< How far it goes down, in metres.
    float elapsed = 0.0f;
  };

  struct Tumbling {
    engine::Ref<engine::MeshRenderer> piece;
    std::shared_ptr<const engine::Mesh> rest;  // the piece as cut
    std::shared_ptr<engine::Mesh> drawing;     // what it draws: the cut piece turned, rewritten in place
    glm::vec3 centre{0.0f};                    // in the piece's own space
    glm::vec3 axis{0.0f};                      // world; picked once the piece flies
    glm::quat start{1.0f, 0.0f, 0.0f, 0.0f};   // its world rotation at the cut
    float angle = 0.0f;
    float restAngle = 0.0f;  // where the turn stops once it has landed: lying on its front or back
    float elapsed = 0.0f;    // game seconds since the cut
    bool falling = false;
    bool landed = false;
    bool drawnSettled = false;                    // its drawing was last made with the turn and drop done
    glm::quat drawnFor{1.0f, 0.0f, 0.0f, 0.0f};  // the body's world rotation that drawing was made for
  };
  struct Collapsing {
    engine::Ref<engine::GameObject> piece;
    glm::vec3 scale{1.0f};
    float elapsed = 0.0f;
  };

  void Drowned(Character& who);
  void Struck(Character& who);
  void Sliced(Character& who, const std::vector<engine::GameObject*>& pieces);
  static void ShowBody(Character& who, bool shown);
  /// The highest drawn point of a look's body, in the world.
  static float BodyTop(const engine::GameObject& look);

  std::vector<Sinking> _sinking;
  std::vector<Collapsing> _collapsing;
  std::vector<Tumbling> _tumbling;
  std::size_t _nextSplash = 0;
};

}  // namespace game

#pragma once

namespace engine {

class Scene;

/// A scene-wide service the frame loop drives (physics, navigation, animation). Systems are
/// created on first use and destroyed after every object of the scene.
class SceneSystem {
 public:
  explicit SceneSystem(Scene& scene) : _scene(scene) {}
  virtual ~SceneSystem() = default;
  SceneSystem(const SceneSystem&) = delete;
  SceneSystem& operator=(const SceneSystem&) = delete;

  [[nodiscard]] Scene& scene() const { return _scene; }

  /// Runs after every FixedUpdate pass, with the fixed step (physics step, trigger events).
  virtual void FixedStep(float /*step*/) {}
  /// Runs once per frame after the fixed steps and before Update (agents move here).
  virtual void BeforeUpdate(float /*deltaTime*/) {}
  /// Runs once per frame after Update, routines and tweens, before LateUpdate (animation).
  virtual void AfterUpdate(float /*deltaTime*/) {}
  /// Runs once when the scene finished building and every object woke (navmesh bake).
  virtual void SceneBuilt() {}

 private:
  Scene& _scene;
};

}  // namespace engine

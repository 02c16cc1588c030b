#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/SceneSystem.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Rigidbody;

/// The scene's physics (Bullet underneath): steps the bodies after every FixedUpdate pass,
/// keeps Bullet and the transforms in step, delivers trigger events and answers queries.
///
/// Before each step, kinematic bodies and static colliders take their transforms' poses, and a
/// dynamic body whose transform was written is teleported there; after the step, dynamic bodies
/// write their poses back. Then OnTriggerEnter/OnTriggerExit go to the components of both
/// colliders' own objects (a trigger on a child object tells the child, not its parent; disabled
/// components hear it too), exits first, each list ordered by the colliders' instance numbers. A
/// pair reports when one of the two is a trigger, at least one belongs to a Rigidbody
/// (kinematic counts) and the layer matrix lets their layers meet. A collider that is disabled,
/// deactivated or destroyed ends its overlaps at once and both sides hear the exit (components
/// already being destroyed do not); a layer or matrix change ends them at the next step.
/// Unloading the scene delivers nothing.
class PhysicsWorld : public SceneSystem {
 public:
  /// Created by `scene.GetSystem<PhysicsWorld>()` (the first collider or body does it).
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  /// One physics step of `step` seconds (the scene's fixed step, so slow motion shrinks it).
  void FixedStep(float step) override { Step(step); }
  /// Syncs transforms in, advances the simulation by `seconds`, writes dynamic poses out and
  /// delivers the trigger events of the step. Zero or negative steps only sync.
  void Step(float seconds);
  /// Brings Bullet up to date with every transform, collider and body change made since the
  /// last step. Queries call it themselves.
  void SyncTransforms();

  /// First collider along the ray within `maxDistance` metres (capped at 100 km) on a layer in
  /// `layerMask`; trigger volumes count unless `hitTriggers` is false. A ray starting inside a
  /// collider does not hit that collider. A zero direction hits nothing.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask layerMask,
               RaycastHit& hit, bool hitTriggers = true);
  /// Colliders on layers in `layerMask` touching the sphere, ordered by instance number.
  [[nodiscard]] std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                                     LayerMask layerMask = Layers::kAll,
                                                     bool hitTriggers = true);

  /// Acceleration of gravity in m/s² (default 0, -9.81, 0).
  [[nodiscard]] const glm::vec3& gravity() const { return _gravity; }
  /// Applies to every body at once.
  void SetGravity(const glm::vec3& gravity);

  /// Steps taken so far.
  [[nodiscard]] std::int64_t stepCount() const { return _stepCount; }
  /// Overlapping trigger pairs after the last step.
  [[nodiscard]] std::size_t triggerPairCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;

  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  /// Takes a body out of Bullet and back in with its current settings (kinematic switch).
  void ReinsertBody(Rigidbody& body);

  std::unique_ptr<Impl> _impl;
  glm::vec3 _gravity{0.0f, -9.81f, 0.0f};
  std::int64_t _stepCount = 0;
};

}  // namespace engine

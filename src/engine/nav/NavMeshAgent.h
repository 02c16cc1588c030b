#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/nav/NavCrowd.h"

namespace engine {

class NavigationSystem;
class Rigidbody;

/// Moves its object over the navigation mesh. Enabled, it joins the crowd at the mesh point
/// nearest to where the object stands; disabled, it leaves the crowd and physics alone moves
/// the object. While enabled it owns the object's horizontal position (and sets a dynamic
/// body's velocity to its own, so contacts look right).
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float stoppingDistance = 0.0f;
  bool updateRotation = true;  ///< Kept for authoring; agents never turn their object here.

  /// Sends the agent towards `target` (nearest mesh point); false when that cannot be done.
  bool SetDestination(const glm::vec3& target);
  /// For targets asked for again and again (a chase re-aimed every step): sends the agent only
  /// when `target` lies more than `tolerance` metres from the point it was last sent to, or
  /// when the agent is within a few tolerances of that point (so it ends exactly where asked).
  /// Every other call keeps the path it has; true when the agent is on its way.
  bool SetDestinationIfMoved(const glm::vec3& target, float tolerance);
  /// The current destination, or the position without one.
  [[nodiscard]] glm::vec3 destination() const;
  [[nodiscard]] bool isStopped() const { return _stopped; }
  void SetStopped(bool stopped);
  /// Forgets the destination; the agent brakes to rest.
  void ResetPath();
  /// Moves the agent by `offset` at once, held to the mesh.
  bool Move(const glm::vec3& offset);
  /// Teleports the agent (and its object) to the mesh point nearest `position`.
  bool Warp(const glm::vec3& position);
  [[nodiscard]] bool isOnNavMesh() const;
  [[nodiscard]] bool hasPath() const;
  [[nodiscard]] float remainingDistance() const;
  [[nodiscard]] glm::vec3 position() const;
  [[nodiscard]] glm::vec3 velocity() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  void Join();
  void Leave();
  void SyncFromTransform();
  void WriteToTransform();
  [[nodiscard]] NavCrowd* Crowd() const;

  NavAgentId _id;
  Ref<Rigidbody> _body;  // the object's body, looked up again once it is gone
  bool _stopped = false;
  float _appliedSpeed = -1.0f;
  glm::vec3 _lastWritten{0.0f};
  bool _sent = false;  // _sentTo is where SetDestination last sent the agent
  glm::vec3 _sentTo{0.0f};
};

}  // namespace engine

#pragma once

#include <glm/glm.hpp>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

/// What a ray met first: where, facing which way, how far along the ray, and whose collider.
struct RaycastHit {
  /// World point where the ray met the surface.
  glm::vec3 point{0.0f};
  /// Unit surface normal at `point`, facing back towards the ray origin's side.
  glm::vec3 normal{0.0f};
  /// Metres from the ray origin to `point`.
  float distance = 0.0f;
  /// The collider hit (on a child object for a body made of several colliders).
  Collider* collider = nullptr;
  /// The collider's own game object.
  GameObject* gameObject = nullptr;
  /// The body the collider belongs to, or nullptr for a static collider.
  Rigidbody* rigidbody = nullptr;
};

}  // namespace engine

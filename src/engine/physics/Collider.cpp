/*
 * Holds the settings shared by all collider shapes and flags what changed. Nothing here touches
 * Bullet: PhysicsWorld reads the flags at its next sync and does the work.
 */
#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() = default;

void Collider::SetCenter(const glm::vec3& center) {
  if (center == _center) return;
  _center = center;
  MarkShapeDirty();
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == _isTrigger) return;
  _isTrigger = trigger;
  // A solid collider under a body joins its compound while a trigger keeps its own object, so the
  // switch needs a new lookup as well as a refit.
  _needsResolve = true;
  MarkShapeDirty();
}

// Walks the live components rather than reading the cached _body, which is only as fresh as the
// last sync.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    for (auto* body : t->gameObject().GetComponents<Rigidbody>()) {
      if (body->isActiveAndEnabled()) return body;
    }
  }
  return nullptr;
}

glm::vec3 Collider::worldCenter() const { return transform().TransformPoint(_center); }

glm::quat Collider::worldRotation() const { return transform().rotation(); }

void Collider::OnEnable() { scene().GetSystem<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable() {
  if (auto* world = scene().FindSystem<PhysicsWorld>()) world->RemoveCollider(*this);
}

void Collider::OnLayerChanged() { _filterDirty = true; }

void Collider::OnTransformParentChanged() { _needsResolve = true; }

}  // namespace engine

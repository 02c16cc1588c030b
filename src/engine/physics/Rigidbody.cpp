/*
 * Turns the settings and velocities stored on a component into the state of a btRigidBody. Setters
 * store the value first and touch Bullet if the body exists, so values set earlier wait in the
 * fields until CreateBody and ApplySettings use them. Poses travel through the transform:
 * PlaceAtTransform and FollowTransform copy it into Bullet and note which transform state was
 * copied. Once there is a Bullet body, it holds the current velocity of a dynamic body, while a
 * kinematic one reports zero and ignores forces.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

/// Feeds Bullet the pose the engine wants a kinematic body at; Bullet derives the body's sweep
/// velocity from the previous pose, so dynamic bodies it touches are pushed, not tunnelled.
class Rigidbody::MotionState : public btMotionState {
 public:
  // btTransform may need 16-byte alignment for SIMD; this gives the class an operator new that
  // provides it, which make_unique then uses.
  BT_DECLARE_ALIGNED_ALLOCATOR();
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& worldTrans) const override { worldTrans = pose; }
  // Dynamic poses are read straight from the body after the step.
  void setWorldTransform(const btTransform& /*worldTrans*/) override {}
};

namespace {

// Bullet treats zero mass as immovable and AddForce divides by the mass, so a dynamic body needs a
// positive one.
constexpr float kMinMass = 1e-4f;

// With drag 1 the damping is about 0.632; half a second then scales speed by 0.368^0.5, about
// 0.607, which is e^-0.5.
float DampingFromDrag(float drag) {
  // Bullet scales velocity by (1 - damping)^dt each step; this makes it e^(-drag·dt).
  return drag <= 0.0f ? 0.0f : 1.0f - std::exp(-drag);
}

btVector3 AxisFactor(RigidbodyConstraints set, RigidbodyConstraints x, RigidbodyConstraints y,
                     RigidbodyConstraints z) {
  // A frozen axis gets 0 and a free one 1, so FreezePositionY alone gives (1, 0, 1), ready to
  // multiply into a vector.
  return {HasAll(set, x) ? 0.0f : 1.0f, HasAll(set, y) ? 0.0f : 1.0f, HasAll(set, z) ? 0.0f : 1.0f};
}

btVector3 LinearFactor(RigidbodyConstraints c) {
  return AxisFactor(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                    RigidbodyConstraints::FreezePositionZ);
}

btVector3 AngularFactor(RigidbodyConstraints c) {
  return AxisFactor(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                    RigidbodyConstraints::FreezeRotationZ);
}

}  // namespace

Rigidbody::Rigidbody() = default;

// Defined here because the unique_ptr members need complete types to delete. Members go in reverse
// order, so _rb is destroyed before the _motion it points to.
Rigidbody::~Rigidbody() = default;

PhysicsWorld* Rigidbody::world() const { return scene().FindSystem<PhysicsWorld>(); }

void Rigidbody::OnEnable() { scene().GetSystem<PhysicsWorld>().AddBody(*this); }

void Rigidbody::OnDisable() {
  // Only looks the world up, since GetSystem would create one just to leave it.
  if (auto* w = world()) w->RemoveBody(*this);
}

void Rigidbody::CreateBody(btCollisionShape* shape) {
  _motion = std::make_unique<MotionState>();
  // Must precede the construction of btRigidBody, whose constructor reads its starting pose from
  // the motion state.
  _motion->pose = ToBt(transform().position(), transform().rotation());
  btRigidBody::btRigidBodyConstructionInfo info(_mass, _motion.get(), shape);
  _rb = std::make_unique<btRigidBody>(info);
  _rb->setUserPointer(this);
  _rb->setUserIndex(physics_detail::kBodyTag);
  // A new Bullet body starts at rest, so velocities set before it existed are handed over here.
  _rb->setLinearVelocity(ToBt(_velocity));
  _rb->setAngularVelocity(ToBt(_angularVelocity));
}

void Rigidbody::ApplySettings(const glm::vec3& gravity) {
  if (!_rb) return;
  int flags = _rb->getCollisionFlags();
  btVector3 inertia(0, 0, 0);
  if (_kinematic) {
    _rb->setMassProps(0.0f, inertia);
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    _rb->setLinearVelocity(btVector3(0, 0, 0));
    _rb->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btCollisionShape* shape = _rb->getCollisionShape();
    if (_compound) {
      shape->calculateLocalInertia(_mass, inertia);
    } else {
      // No solid collider: treat it as a ball half a metre across.
      inertia.setValue(0.1f * _mass, 0.1f * _mass, 0.1f * _mass);
    }
    _rb->setMassProps(_mass, inertia);
    flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  }
  // Bullet's setMassProps marks a zero-mass body static. Writing back flags, which was read before
  // that call, leaves a kinematic body with the kinematic bit and without that added static one.
  _rb->setCollisionFlags(flags);
  // The world inertia tensor is cached from the local inertia and the rotation, so it must be
  // refreshed after setMassProps.
  _rb->updateInertiaTensor();
  _rb->setDamping(DampingFromDrag(_drag), DampingFromDrag(_angularDrag));
  _rb->setLinearFactor(LinearFactor(_constraints));
  _rb->setAngularFactor(AngularFactor(_constraints));
  // Without this flag, Bullet overwrites the body's gravity with the world's when the body is
  // added, and useGravity would have no effect.
  _rb->setFlags(_rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Comes after setMassProps because Bullet turns the acceleration into a force using the current
  // mass.
  _rb->setGravity(_useGravity && !_kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  // Sleeping bodies would stop refreshing their trigger contacts; arenas are small, keep all awake.
  _rb->forceActivationState(DISABLE_DEACTIVATION);
}

void Rigidbody::PlaceAtTransform() {
  if (!_rb) return;
  const btTransform pose = ToBt(transform().position(), transform().rotation());
  _motion->pose = pose;
  _rb->setCenterOfMassTransform(pose);  // also resets the sweep start of a kinematic body
  _syncedVersion = transform().worldVersion();
  _syncedWrites = transform().writeCount();
}

void Rigidbody::FollowTransform() {
  if (!_rb) return;
  const btTransform pose = ToBt(transform().position(), transform().rotation());
  if (_kinematic) {
    // Bullet sweeps from the last step's pose to this one and pushes what is in the way.
    _motion->pose = pose;
    // Changes the current pose but not the interpolation pose, from which Bullet derives the
    // velocity: 0.1 m in a 0.02 s step pushes at 5 m/s.
    _rb->setWorldTransform(pose);
  } else {
    // For a dynamic body this moves the interpolation pose too, so the jump is not taken for
    // motion; the velocity stays untouched.
    _rb->setCenterOfMassTransform(pose);
  }
  _syncedVersion = transform().worldVersion();
  _syncedWrites = transform().writeCount();
}

void Rigidbody::SetMass(float kg) {
  _mass = std::max(kg, kMinMass);
  // A kinematic body has zero mass in Bullet, so the new value just waits in _mass until it turns
  // dynamic.
  if (_rb && !_kinematic) ApplySettings(world()->gravity());
}

void Rigidbody::SetKinematic(bool kinematic) {
  // A repeated call must stop here, or a second switch to kinematic would overwrite the saved
  // velocity with that of a kinematic body.
  if (kinematic == _kinematic) return;
  if (kinematic && _rb) {
    // Remember the motion so that turning dynamic again carries on from it.
    _velocity = ToGlm(_rb->getLinearVelocity());
    _angularVelocity = ToGlm(_rb->getAngularVelocity());
  }
  _kinematic = kinematic;
  if (!_rb) return;
  if (!kinematic) {
    // Replaces whatever velocity Bullet derived from the kinematic sweep with the saved one.
    _rb->setLinearVelocity(ToBt(_velocity));
    _rb->setAngularVelocity(ToBt(_angularVelocity));
  }
  world()->ReinsertBody(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  _useGravity = use;
  if (_rb) ApplySettings(world()->gravity());
}

void Rigidbody::SetDrag(float drag) {
  _drag = std::max(drag, 0.0f);
  if (_rb) ApplySettings(world()->gravity());
}

void Rigidbody::SetAngularDrag(float drag) {
  _angularDrag = std::max(drag, 0.0f);
  if (_rb) ApplySettings(world()->gravity());
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  _constraints = constraints;
  if (!_rb) return;
  ApplySettings(world()->gravity());
  if (!_kinematic) {
    // Locked axes stop at once rather than keeping what they had.
    _rb->setLinearVelocity(_rb->getLinearVelocity() * LinearFactor(constraints));
    _rb->setAngularVelocity(_rb->getAngularVelocity() * AngularFactor(constraints));
  }
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  const auto rotation = static_cast<std::uint8_t>(RigidbodyConstraints::FreezeRotation);
  auto bits = static_cast<std::uint8_t>(_constraints);
  // Position bits survive both ways: FreezePositionX (2) with rotation (112) gives 114, and
  // unfreezing returns to 2.
  bits = freeze ? static_cast<std::uint8_t>(bits | rotation) : static_cast<std::uint8_t>(bits & ~rotation);
  SetConstraints(static_cast<RigidbodyConstraints>(bits));
}

glm::vec3 Rigidbody::velocity() const {
  if (_kinematic) return glm::vec3(0.0f);
  // Steps change the velocity inside Bullet only, so _velocity counts just until the body exists.
  return _rb ? ToGlm(_rb->getLinearVelocity()) : _velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (_kinematic) return;
  const glm::vec3 locked = v * ToGlm(LinearFactor(_constraints));
  _velocity = locked;
  if (_rb) {
    _rb->setLinearVelocity(ToBt(locked));
    _rb->activate(true);
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (_kinematic) return glm::vec3(0.0f);
  return _rb ? ToGlm(_rb->getAngularVelocity()) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (_kinematic) return;
  const glm::vec3 locked = w * ToGlm(AngularFactor(_constraints));
  _angularVelocity = locked;
  if (_rb) {
    _rb->setAngularVelocity(ToBt(locked));
    _rb->activate(true);
  }
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (_kinematic) return;
  switch (mode) {
    case ForceMode::Force:
      if (_rb) {
        _rb->applyCentralForce(ToBt(force));
        _rb->activate(true);
      }
      break;  // a force before the body exists has no step to act over
    case ForceMode::Acceleration:
      if (_rb) {
        // Bullet divides by the mass again: 2 m/s² on 4 kg is applied as 8 N.
        _rb->applyCentralForce(ToBt(force * _mass));
        _rb->activate(true);
      }
      break;
    case ForceMode::Impulse:
      // Going through SetVelocity respects frozen axes and also works before the body exists. An
      // impulse of 6 N·s on 3 kg adds 2 m/s.
      SetVelocity(velocity() + force / _mass);
      break;
    case ForceMode::VelocityChange:
      SetVelocity(velocity() + force);
      break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (_kinematic) return;
  switch (mode) {
    case ForceMode::Force:
      if (_rb) {
        _rb->applyTorque(ToBt(torque));
        _rb->activate(true);
      }
      break;
    case ForceMode::Acceleration:
      if (_rb) {
        // Torque = I·α with the world inertia tensor R·diag(I)·Rᵀ.
        const btVector3 inv = _rb->getInvInertiaDiagLocal();
        // A zero inverse means the axis cannot be turned; it gets zero inertia here, avoiding a
        // division by zero.
        const btVector3 local(inv.x() > 0 ? 1.0f / inv.x() : 0.0f, inv.y() > 0 ? 1.0f / inv.y() : 0.0f,
                              inv.z() > 0 ? 1.0f / inv.z() : 0.0f);
        const btMatrix3x3& r = _rb->getWorldTransform().getBasis();
        // Bullet multiplies by the inverse inertia, cancelling this product: with inertia 0.4 on
        // every axis, 3 rad/s² becomes a torque of 1.2 N·m.
        _rb->applyTorque(r.scaled(local) * r.transpose() * ToBt(torque));
        _rb->activate(true);
      }
      break;
    case ForceMode::Impulse:
      // The spin gained depends on the inertia, which only the Bullet body holds, so an earlier
      // impulse is dropped; VelocityChange is stored instead.
      if (_rb) {
        _rb->applyTorqueImpulse(ToBt(torque));
        _rb->activate(true);
      }
      break;
    case ForceMode::VelocityChange:
      SetAngularVelocity(angularVelocity() + torque);
      break;
  }
}

glm::vec3 Rigidbody::position() const { return transform().position(); }

glm::quat Rigidbody::rotation() const { return transform().rotation(); }

// Writes only the transform; the Bullet body keeps its old pose until FollowTransform copies the
// new one, so of several calls before that the last wins.
void Rigidbody::MovePosition(const glm::vec3& position) { transform().SetPosition(position); }

void Rigidbody::MoveRotation(const glm::quat& rotation) { transform().SetRotation(rotation); }

}  // namespace engine

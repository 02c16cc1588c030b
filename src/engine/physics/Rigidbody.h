#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Layers.h"

class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;
struct PhysicsAccess;

/// How AddForce applies its vector.
enum class ForceMode {
  Force,          ///< Newtons, spread over the next step (mass matters).
  Acceleration,   ///< m/s², spread over the next step (mass ignored).
  Impulse,        ///< N·s, at once (mass matters).
  VelocityChange  ///< m/s, at once (mass ignored).
};

/// Whether the renderer should smooth the body between physics steps. Physics only stores it.
enum class RigidbodyInterpolation { None, Interpolate };

/// Axes a body may not move along or turn about (world axes), combinable with |.
enum class RigidbodyConstraints : std::uint8_t {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};
/// Union of two sets of frozen axes.
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
/// Axes frozen in both sets.
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
/// True when `set` holds every flag of `flags`.
constexpr bool HasAll(RigidbodyConstraints set, RigidbodyConstraints flags) { return (set & flags) == flags; }

/// Puts its object under physics. Dynamic bodies fall, collide and write their pose back to the
/// transform after every step; kinematic bodies follow their transform (moving one pushes
/// dynamic bodies along) and ignore forces and velocities. The shape is made of every collider
/// on this object and below it, down to the next Rigidbody. Writing the transform of a dynamic
/// body teleports it there and keeps its velocity. A disabled Rigidbody (or one on an inactive
/// object) is out of the world; its colliders then count as static. Bodies never sleep.
class Rigidbody : public Component {
 public:
  /// A dynamic 1 kg body under gravity; it joins the world when enabled.
  Rigidbody();
  ~Rigidbody() override;

  /// Kilograms (default 1); values under 0.0001 are raised to it.
  [[nodiscard]] float mass() const { return _mass; }
  void SetMass(float kg);

  /// True when the transform drives the body instead of forces (default false).
  [[nodiscard]] bool isKinematic() const { return _kinematic; }
  /// Switches at run time. Turning dynamic keeps the body where its transform is and gives back
  /// the velocity it had when it last was dynamic (zero if never).
  void SetKinematic(bool kinematic);

  /// Whether the world's gravity pulls the body (default true; kinematic bodies never fall).
  [[nodiscard]] bool useGravity() const { return _useGravity; }
  void SetUseGravity(bool use);

  /// Linear drag per second: with no other force, speed falls by e^(-drag·t). Default 0;
  /// negative values count as 0.
  [[nodiscard]] float drag() const { return _drag; }
  void SetDrag(float drag);
  /// Same for spin. Default 0.05.
  [[nodiscard]] float angularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);

  /// Frozen axes (default none). Freezing stops the frozen part of the current motion at once.
  [[nodiscard]] RigidbodyConstraints constraints() const { return _constraints; }
  void SetConstraints(RigidbodyConstraints constraints);
  /// True when all three rotation axes are frozen (characters: they never tip over).
  [[nodiscard]] bool freezeRotation() const { return HasAll(_constraints, RigidbodyConstraints::FreezeRotation); }
  /// Freezes or frees all three rotation axes, leaving the position flags alone.
  void SetFreezeRotation(bool freeze);

  /// Smoothing wish for the renderer (default None); physics itself ignores it.
  [[nodiscard]] RigidbodyInterpolation interpolation() const { return _interpolation; }
  void SetInterpolation(RigidbodyInterpolation mode) { _interpolation = mode; }

  /// World velocity in m/s, vertical part included; always zero for a kinematic body.
  [[nodiscard]] glm::vec3 velocity() const;
  /// Ignored while kinematic; frozen position axes stay at zero.
  void SetVelocity(const glm::vec3& v);
  /// World spin in rad/s (right-hand rule about each axis, as the transform's rotations); zero
  /// while kinematic.
  [[nodiscard]] glm::vec3 angularVelocity() const;
  /// Ignored while kinematic; frozen rotation axes stay at zero.
  void SetAngularVelocity(const glm::vec3& w);

  /// Pushes the body through its centre; ignored while kinematic or before the body is first enabled.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// Turns the body; same modes as AddForce (Force: N·m, Impulse: N·m·s, the other two ignore
  /// the inertia). Ignored while kinematic.
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  /// World position of the body (its object's transform), metres.
  [[nodiscard]] glm::vec3 position() const;
  /// World rotation of the body (its object's transform).
  [[nodiscard]] glm::quat rotation() const;
  /// Moves the transform; a kinematic body sweeps there during the next step, pushing what is
  /// in the way, a dynamic one is teleported.
  void MovePosition(const glm::vec3& position);
  /// Turns the transform; same rules as MovePosition.
  void MoveRotation(const glm::quat& rotation);

  /// Colliders that make up the shape as of the last physics sync (triggers excluded).
  [[nodiscard]] const std::vector<Collider*>& colliders() const { return _children; }

  /// Joins the scene's PhysicsWorld.
  void OnEnable() override;
  /// Leaves the world; the velocity is kept for when the body comes back.
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsAccess;
  class MotionState;

  [[nodiscard]] PhysicsWorld* world() const;
  /// Creates the Bullet body (once), shaped by `shape`.
  void CreateBody(btCollisionShape* shape);
  /// Pushes the settings above to the Bullet body: type flags, mass, damping, axis locks, gravity.
  void ApplySettings(const glm::vec3& gravity);
  /// Puts the Bullet body at the transform's pose; a kinematic body starts its sweep from there.
  void PlaceAtTransform();
  /// Kinematic: the pose to sweep to during the next step. Dynamic: teleport, velocity kept.
  void FollowTransform();

  float _mass = 1.0f;
  float _drag = 0.0f;
  float _angularDrag = 0.05f;
  bool _kinematic = false;
  bool _useGravity = true;
  RigidbodyConstraints _constraints = RigidbodyConstraints::None;
  RigidbodyInterpolation _interpolation = RigidbodyInterpolation::None;
  // The velocity to give back when the body turns dynamic (and until the Bullet body exists).
  glm::vec3 _velocity{0.0f};
  glm::vec3 _angularVelocity{0.0f};

  // Physics world state, kept up to date by PhysicsWorld while the body is enabled.
  std::unique_ptr<MotionState> _motion;
  std::unique_ptr<btRigidBody> _rb;
  std::unique_ptr<btCompoundShape> _compound;  // null while no solid collider belongs to the body
  std::vector<Collider*> _children;            // compound child i is _children[i], by instance number
  bool _registered = false;
  bool _inWorld = false;
  bool _shapeDirty = true;
  bool _childPoseDirty = false;
  LayerMask _layerBits = 0;
  LayerMask _collideMask = 0;
  std::uint64_t _syncedVersion = 0;
  std::uint64_t _syncedWrites = 0;  // the transform's writeCount() as of the last sync
  bool _written = false;  // _writtenPosition/_writtenRotation hold the last pose written back
  glm::vec3 _writtenPosition{0.0f};
  glm::quat _writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine

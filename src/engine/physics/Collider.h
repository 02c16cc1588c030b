#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Layers.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct PhysicsAccess;

/// Axis-aligned box in world space.
struct Bounds {
  /// Lowest corner, metres.
  glm::vec3 min{0.0f};
  /// Highest corner, metres.
  glm::vec3 max{0.0f};

  /// Middle of the box.
  [[nodiscard]] glm::vec3 center() const { return (min + max) * 0.5f; }
  /// Full edge lengths.
  [[nodiscard]] glm::vec3 size() const { return max - min; }
  /// Half edge lengths.
  [[nodiscard]] glm::vec3 extents() const { return (max - min) * 0.5f; }
  /// True when `p` lies inside or on the box.
  [[nodiscard]] bool Contains(const glm::vec3& p) const {
    return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
  }
  /// True when the boxes overlap or touch.
  [[nodiscard]] bool Intersects(const Bounds& o) const {
    return glm::all(glm::lessThanEqual(min, o.max)) && glm::all(glm::lessThanEqual(o.min, max));
  }
};

/// Base of the collision volumes. A solid collider on an object with a Rigidbody (or below one,
/// up to the next Rigidbody) is part of that body's shape; without a body above it, it is static.
/// A trigger never pushes anything: it reports overlaps through OnTriggerEnter/OnTriggerExit on
/// the components of its own object and of the other collider's object. Shapes follow the
/// object's world scale (lossyScale) and every change of size, centre or flag before each step.
class Collider : public Component {
 public:
  ~Collider() override;

  /// Shape centre in the object's local space (scaled with the object), metres; default 0.
  [[nodiscard]] const glm::vec3& center() const { return _center; }
  /// Moves the shape's centre; takes effect before the next step.
  void SetCenter(const glm::vec3& center);
  /// True for a volume that reports overlaps instead of blocking (default false).
  [[nodiscard]] bool isTrigger() const { return _isTrigger; }
  /// A trigger reports overlaps and never blocks; the change takes effect before the next step.
  void SetTrigger(bool trigger);

  /// Nearest active and enabled Rigidbody on this object or above it; nullptr for a static collider.
  [[nodiscard]] Rigidbody* attachedRigidbody() const;
  /// World-space box around the shape as the transform stands now.
  [[nodiscard]] virtual Bounds bounds() const = 0;
  /// Point on or inside the shape nearest to world point `p` (`p` itself when inside).
  [[nodiscard]] virtual glm::vec3 ClosestPoint(const glm::vec3& p) const = 0;

  /// Joins the scene's PhysicsWorld (in Bullet from the next step or query on).
  void OnEnable() override;
  /// Leaves the world; every overlap it had ends now and both sides hear OnTriggerExit.
  void OnDisable() override;
  /// The new layer's filter applies from the next step.
  void OnLayerChanged() override;
  /// The collider finds its body again before the next step.
  void OnTransformParentChanged() override;

 protected:
  Collider();
  /// Call when a shape parameter changed; the world refits the shape before the next step.
  void MarkShapeDirty() { _paramsDirty = true; }
  /// Shape dimensions for the world scale `scale` (meaning defined by each shape type).
  [[nodiscard]] virtual glm::vec3 ShapeDimensions(const glm::vec3& scale) const = 0;
  /// A new Bullet shape of dimensions `dims` (as returned by ShapeDimensions), centred on its origin.
  [[nodiscard]] virtual std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& dims) const = 0;
  /// World position of the shape centre.
  [[nodiscard]] glm::vec3 worldCenter() const;
  /// World rotation of the shape (the object's).
  [[nodiscard]] glm::quat worldRotation() const;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsAccess;

  glm::vec3 _center{0.0f};
  bool _isTrigger = false;

  // Physics world state, kept up to date by PhysicsWorld while the collider is enabled.
  std::unique_ptr<btCollisionShape> _shape;
  std::unique_ptr<btCollisionObject> _object;  // own object when static or a trigger
  Rigidbody* _body = nullptr;                  // attached body as of the last sync
  bool _registered = false;
  bool _inCompound = false;  // part of _body's shape
  bool _inWorld = false;     // _object added to the Bullet world
  bool _paramsDirty = true;
  bool _filterDirty = true;
  bool _needsResolve = true;
  bool _appliedTrigger = false;
  int _appliedLayer = 0;
  LayerMask _layerBits = 0;
  LayerMask _collideMask = 0;
  glm::vec3 _appliedDims{0.0f};
  glm::vec3 _localPosition{0.0f};  // pose in the body's frame when in a compound
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint64_t _syncedVersion = 0;
  std::uint64_t _resolvedLineage = 0;  // the transform's lineage() when _body was last looked up
};

}  // namespace engine

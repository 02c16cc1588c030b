#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"

namespace engine {

class GameObject;

/// Position, rotation and scale of a game object in its parent's space, with the parent/child
/// hierarchy. Conventions follow the big commercial engines: left-handed, +y up, +z forward,
/// Euler angles in degrees applied Z, then X, then Y.
class Transform {
 public:
  explicit Transform(GameObject& owner) : _gameObject(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  [[nodiscard]] GameObject& gameObject() const { return *_gameObject; }
  [[nodiscard]] const LifeToken& lifeToken() const;

  // Local pose.
  [[nodiscard]] const glm::vec3& localPosition() const { return _localPosition; }
  [[nodiscard]] const glm::quat& localRotation() const { return _localRotation; }
  [[nodiscard]] const glm::vec3& localScale() const { return _localScale; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  [[nodiscard]] glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World pose.
  [[nodiscard]] glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  [[nodiscard]] glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  /// World Euler angles in degrees, each in [0, 360).
  [[nodiscard]] glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  /// World scale as far as a scale can be read from the matrix (no skew).
  [[nodiscard]] glm::vec3 lossyScale() const;

  [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  [[nodiscard]] const glm::mat4& localToWorldMatrix() const;
  [[nodiscard]] glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  [[nodiscard]] glm::vec3 TransformPoint(const glm::vec3& p) const;
  [[nodiscard]] glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  [[nodiscard]] glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  [[nodiscard]] glm::vec3 InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
  }
  void Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }
  /// Rotates about the world up axis by `degrees`.
  void RotateAroundUp(float degrees);

  // Hierarchy.
  [[nodiscard]] Transform* parent() const { return _parent; }
  [[nodiscard]] Transform& root();
  /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  [[nodiscard]] int childCount() const { return static_cast<int>(_children.size()); }
  [[nodiscard]] Transform* GetChild(int index) const;
  [[nodiscard]] const std::vector<Transform*>& children() const { return _children; }
  [[nodiscard]] int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Direct child by name, or a path "a/b/c" of names; nullptr when absent.
  [[nodiscard]] Transform* Find(std::string_view path) const;
  [[nodiscard]] bool IsChildOf(const Transform& other) const;

  /// Grows whenever this transform's world pose changes (its own or an ancestor's change):
  /// two reads give different numbers when the pose changed in between. Writing a value the
  /// transform already holds is no change.
  [[nodiscard]] std::uint64_t worldVersion() const {
    // Looking settles the cached pose, so a later change reaches this transform again
    // (MarkWorldDirty stops at transforms that are still unsettled).
    (void)localToWorldMatrix();
    return _worldVersion;
  }
  /// From now on every change of this transform's world pose adds one to `*counter` (nullptr
  /// stops it): at least once between a read of the pose and its next change, which is what an
  /// index of positions needs to know it holds current ones. One watcher per transform; the
  /// counter must outlive the watch (a scene system outlives every object of its scene).
  void SetPoseWatch(std::uint64_t* counter) { _poseWatch = counter; }
  [[nodiscard]] std::uint64_t* poseWatch() const { return _poseWatch; }
  /// Grows with every call of a local or world pose setter on this transform, including those
  /// that leave the pose as it was (a body written in place is still teleported there), and
  /// with every re-parenting. Unchanged, the local pose is what it was at the last reading.
  [[nodiscard]] std::uint64_t writeCount() const { return _writes; }
  /// Grows whenever this transform or one of its ancestors gets another parent (or none):
  /// unchanged, the chain of parents is the one of the last reading.
  [[nodiscard]] std::uint64_t lineage() const { return _lineage; }

 private:
  friend class GameObject;
  friend class Scene;
  void MarkWorldDirty();
  void DetachFromParent();
  /// Bumps the lineage of this transform and its descendants.
  void NewLineage();

  GameObject* _gameObject;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
  mutable glm::mat4 _localToWorld{1.0f};
  mutable bool _worldDirty = true;
  mutable glm::mat4 _worldToLocal{1.0f};  // inverse of _localToWorld, made when first needed
  mutable bool _inverseStale = true;
  mutable glm::quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};  // rotation(), while not stale
  mutable bool _rotationStale = true;
  std::uint64_t _worldVersion = 1;
  std::uint64_t* _poseWatch = nullptr;
  std::uint64_t _writes = 0;
  std::uint64_t _lineage = 0;
};

/// Euler helpers in the engine's convention (degrees; Z, then X, then Y).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

}  // namespace engine

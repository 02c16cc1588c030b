#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A capsule standing along the object's local y axis: a cylinder of `radius` capped by two
/// half spheres, `height` metres from end to end. The radius scales with the larger of the
/// object's x and z scale, the height with its y scale; a height under two radii gives a sphere.
class CapsuleCollider : public Collider {
 public:
  /// Metres before scaling (default 0.5); negative counts as its magnitude.
  [[nodiscard]] float radius() const { return _radius; }
  /// Takes effect before the next step.
  void SetRadius(float radius);
  /// Total length end to end in metres before scaling (default 2).
  [[nodiscard]] float height() const { return _height; }
  /// Takes effect before the next step; negative counts as its magnitude.
  void SetHeight(float height);

  [[nodiscard]] Bounds bounds() const override;
  [[nodiscard]] glm::vec3 ClosestPoint(const glm::vec3& p) const override;

 protected:
  /// (world radius, world half distance between the two sphere centres, 0).
  [[nodiscard]] glm::vec3 ShapeDimensions(const glm::vec3& scale) const override;
  [[nodiscard]] std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& dims) const override;

 private:
  /// End points of the inner segment in world space and the world radius.
  void Segment(glm::vec3& a, glm::vec3& b, float& radius) const;

  float _radius = 0.5f;
  float _height = 2.0f;
};

}  // namespace engine

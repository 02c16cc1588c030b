#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A box around `center`, `size` metres along the object's local axes before scaling.
class BoxCollider : public Collider {
 public:
  /// Full edge lengths in local space, metres (default 1 x 1 x 1).
  [[nodiscard]] const glm::vec3& size() const { return _size; }
  /// Resizes the box; negative lengths count as their magnitude. Takes effect before the next step.
  void SetSize(const glm::vec3& size);

  [[nodiscard]] Bounds bounds() const override;
  [[nodiscard]] glm::vec3 ClosestPoint(const glm::vec3& p) const override;

 protected:
  /// Half extents in world metres.
  [[nodiscard]] glm::vec3 ShapeDimensions(const glm::vec3& scale) const override;
  [[nodiscard]] std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& dims) const override;

 private:
  glm::vec3 _size{1.0f};
};

}  // namespace engine

/*
 * Turns local edge lengths into world half extents and feeds them to the Bullet shape, the bounds
 * and the closest-point query alike, so all three agree on the box's size.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/Transform.h"
#include "engine/physics/BulletConvert.h"

namespace engine {
namespace {
// Bullet misbehaves on flat or empty boxes; a tenth of a millimetre is thin enough.
constexpr float kMinHalfExtent = 1e-4f;
}  // namespace

void BoxCollider::SetSize(const glm::vec3& size) {
  if (size == _size) return;
  _size = size;
  MarkShapeDirty();
}

glm::vec3 BoxCollider::ShapeDimensions(const glm::vec3& scale) const {
  return glm::max(glm::abs(_size * scale) * 0.5f, glm::vec3(kMinHalfExtent));
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const glm::vec3& dims) const {
  return std::make_unique<btBoxShape>(physics_detail::ToBt(dims));
}

Bounds BoxCollider::bounds() const {
  const glm::vec3 half = ShapeDimensions(transform().lossyScale());
  const glm::mat3 r = glm::mat3_cast(worldRotation());
  glm::vec3 extent(0.0f);
  // Summing the absolute rotated axes gives the tightest world box: half extents (1, 1, 1) turned
  // 45 degrees about y give about (1.41, 1, 1.41).
  for (int axis = 0; axis < 3; ++axis) extent += glm::abs(r[axis]) * half[axis];
  const glm::vec3 c = worldCenter();
  return {c - extent, c + extent};
}

glm::vec3 BoxCollider::ClosestPoint(const glm::vec3& p) const {
  const glm::vec3 half = ShapeDimensions(transform().lossyScale());
  const glm::quat rot = worldRotation();
  const glm::vec3 c = worldCenter();
  // Clamping happens in the box's own frame; a point already inside passes through unchanged.
  const glm::vec3 local = glm::clamp(glm::inverse(rot) * (p - c), -half, half);
  return c + rot * local;
}

}  // namespace engine

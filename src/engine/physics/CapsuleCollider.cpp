/*
 * Describes a capsule as a world-space segment with a radius around it. ShapeDimensions derives
 * both numbers from the scale, and the Bullet shape, the bounds and the closest-point query all
 * build on them.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "engine/core/Transform.h"

namespace engine {
namespace {
constexpr float kMinRadius = 1e-4f;
}  // namespace

void CapsuleCollider::SetRadius(float radius) {
  if (radius == _radius) return;
  _radius = radius;
  MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float height) {
  if (height == _height) return;
  _height = height;
  MarkShapeDirty();
}

glm::vec3 CapsuleCollider::ShapeDimensions(const glm::vec3& scale) const {
  const float r = std::max(std::abs(_radius) * std::max(std::abs(scale.x), std::abs(scale.z)), kMinRadius);
  const float halfHeight = std::abs(_height * scale.y) * 0.5f;
  // The caps take one radius off each end: radius 0.5 and height 2 leave 1 - 0.5 = 0.5. Height 0.6
  // would leave -0.2, which becomes 0, a sphere.
  return {r, std::max(halfHeight - r, 0.0f), 0.0f};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const glm::vec3& dims) const {
  return std::make_unique<btCapsuleShape>(dims.x, dims.y * 2.0f);
}

void CapsuleCollider::Segment(glm::vec3& a, glm::vec3& b, float& radius) const {
  const glm::vec3 dims = ShapeDimensions(transform().lossyScale());
  const glm::vec3 axis = worldRotation() * glm::vec3(0.0f, dims.y, 0.0f);
  const glm::vec3 c = worldCenter();
  a = c - axis;
  b = c + axis;
  radius = dims.x;
}

Bounds CapsuleCollider::bounds() const {
  glm::vec3 a, b;
  float r = 0.0f;
  Segment(a, b, r);
  return {glm::min(a, b) - glm::vec3(r), glm::max(a, b) + glm::vec3(r)};
}

glm::vec3 CapsuleCollider::ClosestPoint(const glm::vec3& p) const {
  glm::vec3 a, b;
  float r = 0.0f;
  Segment(a, b, r);
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A sphere's segment has no length, so t stays 0 rather than dividing by zero.
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 onSegment = a + ab * t;
  const glm::vec3 d = p - onSegment;
  const float dist = glm::length(d);
  // The radius is never below kMinRadius, so past this test dist is above zero and can be divided
  // by.
  if (dist <= r) return p;
  return onSegment + d * (r / dist);
}

}  // namespace engine

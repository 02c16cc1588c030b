#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"

namespace engine {
namespace {

float WrapDegrees(float d) {
  if (d >= 0.0f && d < 360.0f) return d;  // what fmod would give back, without the division
  float r = std::fmod(d, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// a * b for matrices whose last row is (0, 0, 0, 1), as the full product would add it up.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 r;
  for (int c = 0; c < 3; ++c) {
    r[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2];
    r[c][3] = 0.0f;
  }
  r[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
  r[3][3] = 1.0f;
  return r;
}

}  // namespace

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  glm::vec3 r = glm::radians(degrees);
  // Y * X * Z: roll first, then pitch, then yaw.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

const LifeToken& Transform::lifeToken() const { return _gameObject->lifeToken(); }

void Transform::SetLocalPosition(const glm::vec3& p) {
  ++_writes;
  // Rest poses, bars and riders are written every frame with the values they already hold:
  // those writes leave the world poses below alone, so nothing has to be recomputed or re-sent.
  if (SameBits(p, _localPosition)) return;
  _localPosition = p;
  MarkWorldDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  ++_writes;
  const glm::quat normalized = glm::normalize(q);
  if (SameBits(normalized, _localRotation)) return;
  _localRotation = normalized;
  MarkWorldDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  ++_writes;
  if (SameBits(s, _localScale)) return;
  _localScale = s;
  MarkWorldDirty();
}

glm::vec3 Transform::localEulerAngles() const { return EulerFromQuat(_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

const glm::mat4& Transform::localToWorldMatrix() const {
  if (_worldDirty) {
    // Translation * rotation * scale, written out: the same numbers as the three matrix
    // products, without multiplying by all those ones and zeros.
    glm::mat4 local = glm::mat4_cast(_localRotation);
    local[0] *= _localScale.x;
    local[1] *= _localScale.y;
    local[2] *= _localScale.z;
    local[3] = glm::vec4(_localPosition, 1.0f);
    _localToWorld = _parent ? AffineProduct(_parent->localToWorldMatrix(), local) : local;
    _inverseStale = true;
    _worldDirty = false;
  }
  return _localToWorld;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const glm::vec3& p) {
  SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

glm::quat Transform::rotation() const {
  // Kept until the pose changes: bodies, colliders, swords and agents ask for it every step,
  // and each answer multiplies up the whole chain of parents.
  if (_rotationStale) {
    _worldRotation = _parent ? glm::normalize(_parent->rotation() * _localRotation) : _localRotation;
    _rotationStale = false;
  }
  return _worldRotation;
}

void Transform::SetRotation(const glm::quat& q) {
  SetLocalRotation(_parent ? glm::inverse(_parent->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Transform::lossyScale() const {
  const glm::mat4& m = localToWorldMatrix();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  // Children are placed in their parent's frame every frame (bars, labels, riders): invert the
  // parent's matrix once per change of its pose, not once per child.
  const glm::mat4& m = localToWorldMatrix();
  if (_inverseStale) {
    _worldToLocal = glm::inverse(m);
    _inverseStale = false;
  }
  return glm::vec3(_worldToLocal * glm::vec4(p, 1.0f));
}

void Transform::RotateAroundUp(float degrees) {
  SetRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)) * rotation());
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

void Transform::DetachFromParent() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  _parent = nullptr;
  NewLineage();
}

void Transform::NewLineage() {
  ++_lineage;
  _rotationStale = true;  // the rotation is read through the parents
  for (Transform* c : _children) c->NewLineage();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == _parent) return;
  for (Transform* p = newParent; p; p = p->_parent) {
    if (p == this) return;  // would make a cycle
  }
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();
  DetachFromParent();
  ++_writes;
  _parent = newParent;
  if (newParent) newParent->_children.push_back(this);
  NewLineage();
  if (worldPositionStays) {
    if (newParent) {
      _localPosition = newParent->InverseTransformPoint(worldPos);
      _localRotation = glm::normalize(glm::inverse(newParent->rotation()) * worldRot);
      glm::vec3 ps = newParent->lossyScale();
      _localScale = worldScale / glm::max(ps, glm::vec3(1e-6f));
    } else {
      _localPosition = worldPos;
      _localRotation = worldRot;
      _localScale = worldScale;
    }
  }
  MarkWorldDirty();
  _gameObject->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return _children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!_parent) return 0;
  auto& s = _parent->_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!_parent) return;
  auto& s = _parent->_children;
  const auto from = std::find(s.begin(), s.end(), this);
  const auto to = s.begin() + std::clamp(index, 0, static_cast<int>(s.size()) - 1);
  // Moved by rotation, so a child already in its place (a leaderboard row whose rank held) costs
  // a search and nothing more.
  if (from < to) {
    std::rotate(from, from + 1, to + 1);
  } else if (to < from) {
    std::rotate(to, from, from + 1);
  }
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->_children) {
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->_parent) {
    if (t == &other) return true;
  }
  return false;
}

void Transform::MarkWorldDirty() {
  ++_worldVersion;
  // Counted before the early return below: a transform read since its last change is always
  // reached by the next one (its own or an ancestor's), so a watcher never misses that change.
  if (_poseWatch) ++*_poseWatch;
  // An unsettled transform has unsettled descendants, each with a version nobody has read since
  // it last grew (reading a version or a pose settles the ancestors too): no need to go down.
  // The same holds for a stale rotation, which only rotation() settles.
  if (_worldDirty && _rotationStale) return;
  _worldDirty = true;
  _rotationStale = true;
  for (Transform* c : _children) c->MarkWorldDirty();
}

}  // namespace engine

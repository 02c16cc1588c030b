#include "engine/graphics/VirtualCamera.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"

namespace engine {
namespace {
std::uint64_t gStamp = 0;
// Every active and enabled virtual camera of every scene, so the brain need not search each frame.
std::vector<VirtualCamera*> gEnabled;

glm::quat LookRotation(glm::vec3 forward) {
  const float len = glm::length(forward);
  if (len < 1e-5f) return glm::quat(1, 0, 0, 0);
  forward /= len;
  // Yaw about +y, then pitch about the camera's right axis (left-handed: +z forward).
  const float yaw = std::atan2(forward.x, forward.z);
  const float pitch = -std::asin(std::clamp(forward.y, -1.0f, 1.0f));
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}
}  // namespace

glm::vec3 VirtualCamera::DesiredPosition() const {
  if (Transform* t = follow.Get()) return t->position() + followOffset;
  return transform().position();
}

glm::quat VirtualCamera::DesiredRotation(const glm::vec3& from) const {
  // The camera object's own local rotation rides on top, so a shake of it shows.
  const glm::quat offset = transform().localRotation();
  if (Transform* t = lookAt.Get()) return LookRotation(t->position() + glm::vec3(0, 1, 0) - from) * offset;
  if (Transform* t = follow.Get()) return LookRotation(t->position() + glm::vec3(0, 1, 0) - from) * offset;
  return transform().rotation();
}

VirtualCamera::~VirtualCamera() { std::erase(gEnabled, this); }

void VirtualCamera::OnEnable() {
  _stamp = ++gStamp;
  if (std::find(gEnabled.begin(), gEnabled.end(), this) == gEnabled.end()) gEnabled.push_back(this);
}

void VirtualCamera::OnDisable() { std::erase(gEnabled, this); }

void CameraBrain::LateUpdate() {
  VirtualCamera* best = nullptr;
  const Scene* own = &scene();
  for (VirtualCamera* v : gEnabled) {
    if (&v->scene() != own || v->destroyPending()) continue;
    if (!best || v->activationStamp() > best->activationStamp()) best = v;
  }
  if (!best) return;
  if (best != _live.Get()) {
    if (_live) {
      _blendFromPos = transform().position();
      _blendFromRot = transform().rotation();
      _blendElapsed = 0.0f;
      _blending = blendTime > 0.0f;
    }
    _live = Ref<VirtualCamera>(best);
  }
  glm::vec3 pos = best->DesiredPosition();
  glm::quat rot = best->DesiredRotation(pos);
  if (_blending) {
    _blendElapsed += time().unscaledDeltaTime();
    float t = std::clamp(_blendElapsed / blendTime, 0.0f, 1.0f);
    t = t * t * (3.0f - 2.0f * t);  // ease in and out
    pos = glm::mix(_blendFromPos, pos, t);
    rot = glm::slerp(_blendFromRot, rot, t);
    if (t >= 1.0f) _blending = false;
  }
  transform().SetPositionAndRotation(pos, rot);
  if (auto* cam = GetComponent<Camera>()) cam->fieldOfView = best->fieldOfView;
}

}  // namespace engine

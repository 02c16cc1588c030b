#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

/// A camera placement rule: stay at `followOffset` from the follow target (world axes) and look
/// at the look-at target. The live one is the most recently activated active virtual camera.
class VirtualCamera : public Component {
 public:
  Ref<Transform> follow;                        ///< None: the camera stays where its object is.
  Ref<Transform> lookAt;                        ///< None: it looks at the follow target, else keeps its rotation.
  glm::vec3 followOffset{0.0f, 10.0f, -8.0f};   ///< Metres from the follow target, world axes.
  float fieldOfView = 50.0f;                    ///< Vertical, degrees.

  /// Where this camera wants to be and which way it wants to face.
  [[nodiscard]] glm::vec3 DesiredPosition() const;
  [[nodiscard]] glm::quat DesiredRotation(const glm::vec3& from) const;

  ~VirtualCamera() override;
  /// Stamps the activation (the camera enabled last is the live one) and joins the cameras the
  /// brain chooses from.
  void OnEnable() override;
  /// Leaves the cameras the brain chooses from.
  void OnDisable() override;
  /// Activation order: the brain shows the active camera activated last.
  [[nodiscard]] std::uint64_t activationStamp() const { return _stamp; }

 private:
  std::uint64_t _stamp = 0;
};

/// Drives the real camera from the live virtual camera, blending on a switch.
class CameraBrain : public Component {
 public:
  float blendTime = 1.0f;  ///< Seconds of a blend between two virtual cameras (real time).

  /// Places the real camera from the live virtual camera, blending over blendTime after a switch.
  void LateUpdate() override;
  /// The virtual camera shown now (nullptr before the first LateUpdate).
  [[nodiscard]] VirtualCamera* live() const { return _live.Get(); }

 private:
  Ref<VirtualCamera> _live;
  glm::vec3 _blendFromPos{0.0f};
  glm::quat _blendFromRot{1, 0, 0, 0};
  float _blendElapsed = 0.0f;
  bool _blending = false;
};

}  // namespace engine

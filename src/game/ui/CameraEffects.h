#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class PostProcessVolume;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace game {

class Character;

/// The camera and screen effects of a match: the gameplay camera pulls back as the hero grows,
/// shakes on the hero's hits and hurts, and the death camera with its grey picture takes over
/// when the hero is cut. It only reacts: GameManager's CameraShake, SetDeathCamera and
/// DeathSaturation reach it through MatchEvents, and the hero's own hit notifications shake it.
class CameraEffects : public engine::Component {
 public:
  engine::Ref<engine::VirtualCamera> virtualCameraGameplay;
  engine::Ref<engine::VirtualCamera> virtualCameraDeath;
  std::vector<engine::Ref<engine::VirtualCamera>> virtualCameraGameplayZooms;  ///< 0: near, 1: far.
  engine::Ref<engine::PostProcessVolume> postProcessVolume;

  /// Subscribes to the match's camera requests and to the hero's hits and hurts.
  void Awake() override;
  /// Collects the gameplay camera and its two zoom presets, and the colour adjustment.
  void Start() override;
  void Update() override;

  /// Eases the gameplay camera's offset towards near..far by the hero's progress (clamped),
  /// closing 5 × the scaled frame time of the gap (all of it for frames of 0.2 s or more).
  void SetCameraZoom();
  /// A 0.2 s, half-degree rotation shake of the gameplay camera; dropped while one runs.
  void CameraShake();
  /// The death camera looks at (and follows) `target` and goes live; then DeathSaturation.
  void SetDeathCamera(engine::Transform* target);
  /// Saturation to -100 over 0.8 s of game time; nothing restores it.
  void DeathSaturation();

 private:
  std::vector<engine::Ref<engine::VirtualCamera>> _virtualCameraGameplayTransposers;
  engine::Ref<engine::PostProcessVolume> _colorAdjustments;
  engine::Ref<Character> _hero;  ///< Whose growth pulls the camera back.
};

}  // namespace game

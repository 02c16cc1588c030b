#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/platform/HapticBackend.h"

namespace game {

using engine::HapticBackend;

struct HitLanded;

/// Plays short vibration presets on hits when the device supports them. Not a Singleton: a
/// second manager in a scene loses its component (its object stays).
class HapticManager : public engine::Component {
 public:
  /// The current manager, or nullptr when none lives.
  static HapticManager* Instance() { return _instance.Get(); }

  /// Becomes Instance, unless a live manager already is: then this component destroys itself.
  /// The live manager feels the match's hits: light when the hero strikes a fighter, heavy
  /// when a sword hurts the hero, the soft preset when a mob does.
  void Awake() override;
  /// Asks the device whether it supports presets; until then every Play* does nothing.
  void Start() override;

  // Each plays its preset when the device supports presets and the player left vibration on,
  // else nothing.
  void PlayRigidHaptic() { Play(HapticBackend::Preset::RigidImpact); }
  /// The light preset, as the hero's hurt by a mob asks for it (not the soft one).
  void PlaySoftHaptic() { Play(HapticBackend::Preset::LightImpact); }
  void PlayLightHaptic() { Play(HapticBackend::Preset::LightImpact); }
  void PlaySelectionHaptic() { Play(HapticBackend::Preset::Selection); }
  void PlayFailureHaptic() { Play(HapticBackend::Preset::Failure); }
  void PlaySuccessHaptic() { Play(HapticBackend::Preset::Success); }
  void PlayWarningHaptic() { Play(HapticBackend::Preset::Warning); }
  void PlayHeavyHaptic() { Play(HapticBackend::Preset::HeavyImpact); }

  /// False until the first frame, and on devices without haptic presets.
  [[nodiscard]] bool isHapticSupported() const { return _isHapticSupported; }

 private:
  void OnHitLanded(const HitLanded& hit);
  void Play(HapticBackend::Preset preset);
  static inline engine::Ref<HapticManager> _instance;
  bool _isHapticSupported = false;
};

/// Plays a preset on the current manager, if there is one.
namespace Haptics {
inline void Light() {
  if (auto* h = HapticManager::Instance()) h->PlayLightHaptic();
}
inline void Heavy() {
  if (auto* h = HapticManager::Instance()) h->PlayHeavyHaptic();
}
inline void Soft() {
  if (auto* h = HapticManager::Instance()) h->PlaySoftHaptic();
}
}  // namespace Haptics

}  // namespace game

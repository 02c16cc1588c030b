#include "game/services/HapticManager.h"

#include "engine/core/Scene.h"
#include "game/core/MatchEvents.h"
#include "game/core/SettingsStore.h"

namespace game {

void HapticManager::Awake() {
  HapticManager* live = _instance.Get();
  // Only a manager of this scene is a second one: another engine's scene keeps its own.
  if (live && live != this && &live->scene() == &scene()) {
    scene().Destroy(*this);
    return;
  }
  _instance = engine::Ref<HapticManager>(this);
  scene().GetSystem<MatchEvents>().OnHitLanded.Subscribe([this](const HitLanded& hit) { OnHitLanded(hit); }, lifeToken());
}

void HapticManager::OnHitLanded(const HitLanded& hit) {
  if (hit.victimKind == HitVictimKind::Prop) return;  // props give no feedback
  if (hit.heroStriking) PlayLightHaptic();
  if (hit.victimKind == HitVictimKind::Hero) {
    if (hit.bySword) {
      PlayHeavyHaptic();
    } else {
      PlaySoftHaptic();
    }
  }
}

void HapticManager::Start() { _isHapticSupported = HapticBackend::Current().IsSupported(); }

void HapticManager::Play(HapticBackend::Preset preset) {
  // Asked only when the device could play it, so headless runs never open the settings.
  if (_isHapticSupported && scene().GetSystem<SettingsStore>().current().vibrationOn) HapticBackend::Current().Play(preset);
}

}  // namespace game
